// Identity and texts of a backend item.
#pragma once

#include <string>

class Section;

namespace gb {

class Item {
 public:
  Item() = default;
  Item(const Item&) = default;
  Item& operator=(const Item&) = default;
  virtual ~Item() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section);

  std::string TypeItemId;  // the type name; a prototype's name in its pattern file
  std::string TypeTitle;
  std::string TypeDesc;
};

}  // namespace gb

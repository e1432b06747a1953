/*
 * Copies an item's three texts to and from a Section; loading empties them first, so a null
 * section leaves them blank, while a null save writes nothing.
 */
#include "Item.h"

#include "Section.h"

namespace gb {

void Item::Load(Section* section) {
  TypeItemId.clear();
  TypeTitle.clear();
  TypeDesc.clear();
  if (!section) return;
  TypeItemId = section->GetString("TypeItemId");
  TypeTitle = section->GetString("TypeTitle");
  TypeDesc = section->GetString("TypeDesc");
}

void Item::Save(Section* section) {
  if (!section) return;
  section->AddString("TypeItemId", TypeItemId);
  section->AddString("TypeTitle", TypeTitle);
  section->AddString("TypeDesc", TypeDesc);
}

}  // namespace gb

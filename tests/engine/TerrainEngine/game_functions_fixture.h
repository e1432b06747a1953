// Game-function tests: the registry emptied and the engine's own classes
// registered before each case (the state guard puts the registry back), and
// instances of classes with custom data blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "TW_ClassLayouts.h"
#include "TW_GameFunctionsInternal.h"
#include "object_fixture.h"

class GameFunctionTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    TW_GameFunctions() = TW_GameFunctionTable{};
    TW_RegisterBuiltinClasses();
    Triggered().clear();
  }

  // A type of that name with a custom block of size bytes.
  static OM_Object* Class(const char* name, int32_t size, KX_Object* mesh = nullptr) {
    OM_Object* type = AddType(name, mesh ? mesh : Mesh(1));
    type->CustomSize = size;
    return type;
  }

  template <class T>
  static T& Data(OM_Entity* e) {
    return *reinterpret_cast<T*>(e->CustomData);
  }

  static void Name(char (&field)[OM_STRING_FIELD_SIZE], const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
  }

  struct Trigger {
    OM_Entity* instance;
    OM_Entity* source;
    std::string name;
  };
  static std::vector<Trigger>& Triggered() {
    static std::vector<Trigger> triggered;
    return triggered;
  }
  static void NoteTrigger(OM_Entity* instance, OM_Entity* source, const char* name) {
    Triggered().push_back({instance, source, name});
  }
};

// A story file (both archive forms) loaded into the dialog manager, every
// dialog started and its pages turned to the end, without a device: the
// pictures and voices the pages name are not there.
#include <string>

#include "CutSceneMgr.h"
#include "DialogMgr.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  const std::string file = kxfuzz::InputFile(data, size, "story.ddf");
  for (bool packed : {false, true}) {
    CutSceneMgr scenes;
    DialogMgr dialogs;
    dialogs.Init(&scenes, nullptr);
    if (!dialogs.Load(file, packed)) continue;
    for (const char* name : {"preMeadow", "MeadowArrival", "Intro", ""}) {
      if (!dialogs.StartDialog(name)) continue;
      const StoryDialog* dialog = dialogs.GetRunningDialog();
      for (int i = 0; i < dialog->GetPageCount(); ++i) kxfuzz::Touch(dialog->GetPage(i), sizeof(DialogPage));
      for (int turn = 0; turn <= dialog->GetPageCount() && dialogs.IsRunning(); ++turn) {
        dialogs.Update(1.0f);
        dialogs.NextPage();
      }
      dialogs.StopDialog();
    }
  }
  return 0;
}

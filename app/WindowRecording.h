#pragma once

#include <memory>
#include <string>

#include "record/ScriptRecorder.h"

class TForm1;

// The window's recording of --record: what the user does on either card, as script lines
// (ScriptRecorder). Built before the window and destroyed after it, so every card's action
// finds it.
class WindowRecording {
  public:
    // Records into `path`. A file that cannot be written does not stop the program:
    // `trouble` is told why, here when it cannot be opened (and nothing is recorded), or
    // later on the writer's thread.
    WindowRecording(const std::string& path, ScriptRecorder::TroubleObserver trouble);
    // Over a recorder made elsewhere (null: nothing is recorded).
    explicit WindowRecording(std::unique_ptr<ScriptRecorder> recorder);

    // Has both cards of `window` tell the recorder what reaches the board, each as its port.
    void Follow(TForm1& window);
    // The recorder, or null when the file could not be opened.
    ScriptRecorder* Recorder() { return recorder_.get(); }

  private:
    std::unique_ptr<ScriptRecorder> recorder_;
};

/*
 * Opens a script recorder and gives both cards callbacks that pass register writes and
 * demonstration starts and stops to it, tagged with port 1 or 2.
 */
#include "app/WindowRecording.h"

#include <utility>

#include "app/main_form.h"
#include "card/testCard.h"

namespace {

card::CardActions ActionsOfPort(ScriptRecorder& recorder, int port) {
    card::CardActions actions;
    // The port is copied, as this parameter is gone when an action runs; the recorder is only
    // referenced.
    actions.registerWritten = [&recorder, port](std::uint8_t address, std::uint8_t data) {
        recorder.RegisterWritten(port, address, data);
    };
    actions.demoStarted = [&recorder, port](int demo, int lowest, int width) {
        recorder.DemoStarted(port, demo, lowest, width);
    };
    actions.demoStopped = [&recorder, port] { recorder.DemoStopped(port); };
    return actions;
}

}  // namespace

WindowRecording::WindowRecording(const std::string& path, ScriptRecorder::TroubleObserver trouble) {
    platform::Reason error;
    recorder_ = ScriptRecorder::Open(path, &error, trouble);
    // The open error fills %1 of the wider reason; with no observer the failure passes silently.
    if (!recorder_ && trouble) {
        trouble(platform::Reason::Of("%1; going on without the recording",
                                     "%1；程序继续运行，不记录操作", {error}));
    }
}

WindowRecording::WindowRecording(std::unique_ptr<ScriptRecorder> recorder)
    : recorder_(std::move(recorder)) {}

void WindowRecording::Follow(TForm1& window) {
    // Without a recorder the cards keep the actions they had.
    if (!recorder_) {
        return;
    }
    window.Card1->SetActions(ActionsOfPort(*recorder_, 1));
    window.Card2->SetActions(ActionsOfPort(*recorder_, 2));
}

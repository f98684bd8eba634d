// The window manager's close request for a window that a modal box blocks, which Qt drops,
// is taken over and closes that window; every other message is left to Qt.
#include "platform/X11BlockedClose.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <cstdint>

namespace {

constexpr std::uint32_t Protocols = 301;
constexpr std::uint32_t DeleteWindow = 302;
constexpr std::uint32_t Ping = 303;

class CountedWindow : public QWidget {
  public:
    int closes = 0;

  protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
};

xcb_client_message_event_t Request(const QWidget& window, std::uint32_t protocol) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.windowHandle()->winId());
    message.type = Protocols;
    message.data.data32[0] = protocol;
    return message;
}

struct X11BlockedCloseTest : ::testing::Test {
    platform::X11BlockedClose filter{Protocols, DeleteWindow};
    CountedWindow main;
    QMessageBox box{QMessageBox::NoIcon, "title", "text", QMessageBox::Ok, &main};

    void SetUp() override {
        main.show();
        box.setWindowModality(Qt::ApplicationModal);
    }
    bool Deliver(xcb_client_message_event_t message, const char* type = "xcb_generic_event_t") {
        qintptr result = 0;
        const bool taken = filter.nativeEventFilter(type, &message, &result);
        QCoreApplication::processEvents();  // a posted close runs here
        return taken;
    }
};

TEST_F(X11BlockedCloseTest, TheCloseOfABlockedWindowIsTakenAndClosesIt) {
    box.show();
    ASSERT_EQ(QGuiApplication::modalWindow(), box.windowHandle());
    EXPECT_TRUE(Deliver(Request(main, DeleteWindow)));
    EXPECT_EQ(main.closes, 1);
    EXPECT_FALSE(main.isVisible());
}

TEST_F(X11BlockedCloseTest, EverythingElseIsLeftToQt) {
    // No modal box: Qt closes the window itself.
    EXPECT_FALSE(Deliver(Request(main, DeleteWindow)));
    box.show();
    // The box's own close box, another protocol, another event, another platform's type.
    EXPECT_FALSE(Deliver(Request(box, DeleteWindow)));
    EXPECT_FALSE(Deliver(Request(main, Ping)));
    xcb_client_message_event_t other = Request(main, DeleteWindow);
    other.response_type = XCB_PROPERTY_NOTIFY;
    EXPECT_FALSE(Deliver(other));
    EXPECT_FALSE(Deliver(Request(main, DeleteWindow), "windows_generic_MSG"));
    EXPECT_EQ(main.closes, 0);
    EXPECT_TRUE(main.isVisible());
}

}  // namespace

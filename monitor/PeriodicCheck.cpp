#include "monitor/PeriodicCheck.h"

#include "chip/ChipTables.h"

TPeriodicCheck::TPeriodicCheck(bool createSuspended, SpiBus& bus, MonitorWindow& window)
    : TThread(createSuspended), Bus(bus), Window(window), KeyLines(bus.Wiring().KeyLines()) {
    AfterConstruction();
}

TPeriodicCheck::~TPeriodicCheck() {
    TerminateAndWait();
}

void TPeriodicCheck::Execute() {
    while (!Terminated()) {
        Sleep(PollPeriodMs);
        Poll();
    }
}

void TPeriodicCheck::Poll() {
    AnnounceChange(CheckConnection());
    if (DeviceCount > 0) {
        WatchKeyLines();
    }
}

TPeriodicCheck::ConnectionChange TPeriodicCheck::CheckConnection() {
    SpiBus::Hold hold(Bus);
    DeviceCount = hold->CountDevices();
    if (DeviceCount > 0 && !Attached) {
        Handle = hold->Open(BridgeIndex);
        if (Handle == BridgeLibrary::InvalidHandle) {
            return ConnectionChange::None;  // tried again at the next poll
        }
        hold->Configure(ConnectBitRate);
        return ConnectionChange::Connect;
    }
    if (DeviceCount <= 0 && Attached) {
        // The flag goes down at once, so the channel and the demonstrations stop; under the
        // lock, so the loss is told after the last transfer (nothing more when a failed call
        // already lost the connection).
        hold->LoseConnection();
        return ConnectionChange::Disconnect;
    }
    // A failed bridge call cleared the flag while the bridge stays plugged in: the bridge is
    // unusable until it is plugged in again, so the window must not go on offering it.
    if (DeviceCount > 0 && Attached && ShowsConnected && !Bus.IsConnected()) {
        return ConnectionChange::BridgeFailed;
    }
    return ConnectionChange::None;
}

void TPeriodicCheck::AnnounceChange(ConnectionChange change) {
    switch (change) {
        case ConnectionChange::None:
            return;
        case ConnectionChange::Connect:
            // The window is updated before the flag goes up, so the track-bar move it makes
            // reaches only the rate label and sends nothing.
            Synchronize([this] { ShowConnected(); });
            ShowsConnected = true;
            Bus.BeginConnection();
            Attached = true;
            return;
        case ConnectionChange::Disconnect:
            // The flag went down in CheckConnection.
            Attached = false;
            Synchronize([this] {
                ShowDisconnected();
                Window.SetStatusAdvice("");
            });
            ShowsConnected = false;
            return;
        case ConnectionChange::BridgeFailed:
            // Only a new connection makes the bridge usable again.
            Synchronize([this] {
                ShowDisconnected();
                Window.SetStatusAdvice(ReplugText);
            });
            ShowsConnected = false;
            return;
    }
}

void TPeriodicCheck::WatchKeyLines() {
    const board::BoardWiring& wiring = Bus.Wiring();
    std::uint32_t changed = 0;
    {
        SpiBus::Hold hold(Bus);
        // A failed read gives 0xFFFF, which reads as both lines high.
        const std::uint32_t lines = hold->ReadPins() & wiring.KeyLines();
        changed = lines ^ KeyLines;
        KeyLines = lines;
        if ((changed & wiring.KeyLineOf(1)) != 0) {
            KeyValue = ReadKeys(hold.Channel(), 1);
        }
    }
    if ((changed & wiring.KeyLineOf(1)) != 0) {
        Synchronize([this] { ShowKeys1(); });
    }
    // Both lines may change within one poll; port 2's word is read too, or its change would
    // go unseen until the line changes again.
    if ((changed & wiring.KeyLineOf(2)) != 0) {
        KeyValue = ReadKeys(SpiBus::Hold(Bus).Channel(), 2);
        Synchronize([this] { ShowKeys2(); });
    }
}

std::uint16_t TPeriodicCheck::ReadKeys(TSpiChannel& channel, std::int32_t port) {
    // Two read commands in one transfer: the reply word comes back during the second.
    const std::int32_t chipSelect = channel.Wiring().ChipSelectOf(port);
    channel.Queue(chip::ReadCommand, chip::ReadCommand, chipSelect);
    return channel.WriteRead(chip::ReadCommand, chip::ReadCommand, chipSelect);
}

void TPeriodicCheck::ShowConnected() {
    Window.SetStatusText(ConnectedText);
    Window.SetConnectedSymbolVisible(true);
    Window.BindCard(1, Bus.Wiring().ChipSelectOf(1));
    Window.BindCard(2, Bus.Wiring().ChipSelectOf(2));
    Window.SetTrackBarPosition(ConnectPosition);
    Window.SetCardButtonsEnabled(1, true);
    Window.SetCardButtonsEnabled(2, true);
    // The bridge opened, so no earlier reason why it could not be opened applies any more.
    // The reasons in the tooltip are the driver's to take back (an open that works after a
    // failed one tells an empty reason): those told while this connection was configured stay.
    Window.SetStatusAdvice("");
}

void TPeriodicCheck::ShowDisconnected() {
    Window.SetStatusText(NotConnectedText);
    Window.SetConnectedSymbolVisible(false);
    Window.SetCardButtonsEnabled(1, false);
    Window.SetCardButtonsEnabled(2, false);
}

void TPeriodicCheck::ShowKeys1() {
    Window.ShowCardKeys(1, KeyValue);
}

void TPeriodicCheck::ShowKeys2() {
    Window.ShowCardKeys(2, KeyValue);
}

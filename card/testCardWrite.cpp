// A test card's register write: the format buttons, reading the data text and the write.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "card/CardTexts.h"
#include "card/RegisterWrite.h"
#include "card/testCard.h"
#include "chip/ChipTables.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

namespace {
void ShowFormatError() {
    platform::ShowMessage(platform::Tr(card::FormatError));
}
}  // namespace

// Each format button starts the text afresh with the prefix of its format.
void TTestCard::BinaryClick() {
    DataEdit->setText(QString::fromUtf8(card::BinaryPrefix));
}

void TTestCard::DecimalClick() {
    DataEdit->setText(QString());
}

void TTestCard::HexClick() {
    DataEdit->setText(QString::fromUtf8(card::HexPrefix));
}

// A text that is not a byte is shown the format error and sends nothing; the text stays for
// the user to correct.
void TTestCard::SendClick() {
    const QString text = DataEdit->text();
    const std::optional<std::int32_t> value = card::ReadDataText(text, BinaryRadio->isChecked());
    if (!value) {
        ShowFormatError();
        return;
    }
    DataValue = *value;
    const std::optional<std::uint8_t> byte = card::AsDataByte(DataValue);
    if (!byte) {
        ShowFormatError();
        return;
    }
    const int entry = RegisterCombo->currentIndex();
    if (entry < 0) {
        return;  // the register list is not filled yet: no register to write
    }
    WriteRegister(chip::RegisterAddress(entry), *byte);
}

void TTestCard::WriteRegister(std::uint8_t address, std::uint8_t data) {
    if (!IsBound()) {
        return;  // not connected yet: there is no bus to write on
    }
    // Only the transfer holds the bus; the key display waits for nobody.
    const std::uint16_t reply = card::SendRegisterWrite(*Bus, ChipSelect, address, data);
    ShowKeys(reply);
    if (Actions.registerWritten) {
        Actions.registerWritten(address, data);
    }
}

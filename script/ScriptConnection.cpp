/*
 * Keeps what the monitor announces for a script: repeated "visible" calls count as one connection,
 * and ports other than 1 and 2 are ignored.
 */
#include "script/ScriptConnection.h"

namespace script {

void ScriptConnection::SetConnectedSymbolVisible(bool visible) {
    if (visible && !connected_) {
        ++connections_;
    }
    connected_ = visible;
}

void ScriptConnection::BindCard(std::int32_t port, std::int32_t chipSelect) {
    if (port == 1 || port == 2) {
        chipSelects_[static_cast<std::size_t>(port - 1)] = chipSelect;
    }
}

}  // namespace script

// SPDX-License-Identifier: GPL-3.0-or-later
// Where a key came from on X11: the device of every key press, read through XInput 2
// on the program's own connection to the X server. The program selects raw key
// presses on the root window; the X server sends each one, with the slave device it
// came from, before the key event the window receives, with the same key code and
// time, so a native event filter notes the device's source and the typing box finds
// it with its key.
// Keys from the XTEST devices, through which every X11 injection tool types, are
// injected (key_source::ofX11Device).
#pragma once

#include "core/key_source.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <map>
#include <memory>

struct xcb_connection_t;

class X11KeySource : public QAbstractNativeEventFilter
{
public:
    // Installs the filter on the running application; none when the platform is not
    // X11 or the X server has no XInput 2.
    static std::unique_ptr<X11KeySource> install();
    ~X11KeySource() override;
    X11KeySource(const X11KeySource &) = delete;
    X11KeySource &operator=(const X11KeySource &) = delete;

    key_source::Source sourceOf(std::uint32_t keyCode, std::uint32_t time) const
    {
        return m_presses.sourceOf(keyCode, time);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11KeySource(xcb_connection_t *connection, std::uint8_t opcode);
    key_source::Source deviceSource(std::uint16_t device);
    void readDevices();

    xcb_connection_t *m_connection;
    std::uint8_t m_opcode; // XInput's major opcode, which its events carry
    std::map<std::uint16_t, key_source::Source> m_devices;
    key_source::RecentPresses m_presses;
};

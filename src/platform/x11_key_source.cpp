// SPDX-License-Identifier: GPL-3.0-or-later
// XInput 2 raw key presses read on Qt's own X connection (xcb).
#include "platform/x11_key_source.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <vector>

Q_LOGGING_CATEGORY(lcKeySource, "tecleaduras.origen", QtWarningMsg)

namespace {

template <typename T> struct FreeDeleter
{
    void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

std::unique_ptr<X11KeySource> X11KeySource::install()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return nullptr;
    }
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present) {
        qCInfo(lcKeySource) << "sin XInput: no se sabe de dónde viene cada tecla";
        return nullptr;
    }
    // Qt has already asked for XInput 2 on this connection and selected events of its
    // own on the root window for all devices: the raw key presses are added to that
    // selection, which a new one would replace.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::uint32_t bits = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    const Reply<xcb_input_xi_get_selected_events_reply_t> selected(
        xcb_input_xi_get_selected_events_reply(
            connection, xcb_input_xi_get_selected_events(connection, root), nullptr));
    if (selected) {
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); it.rem;
             xcb_input_event_mask_next(&it)) {
            if (it.data->deviceid == XCB_INPUT_DEVICE_ALL && it.data->mask_len > 0) {
                bits |= *xcb_input_event_mask_mask(it.data);
            }
        }
    }
    struct
    {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL, 1}, bits};
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, root, 1, &mask.head));
    if (error) {
        qCInfo(lcKeySource) << "XInput 2 no acepta la selección de teclas, error"
                            << error->error_code;
        std::free(error);
        return nullptr;
    }
    std::unique_ptr<X11KeySource> source(new X11KeySource(connection, extension->major_opcode));
    source->readDevices();
    QCoreApplication::instance()->installNativeEventFilter(source.get());
    return source;
}

X11KeySource::X11KeySource(xcb_connection_t *connection, std::uint8_t opcode)
    : m_connection(connection), m_opcode(opcode)
{
}

X11KeySource::~X11KeySource()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

void X11KeySource::readDevices()
{
    m_devices.clear();
    const Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) {
        return;
    }
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                               xcb_input_xi_device_info_name_length(it.data));
        m_devices[it.data->deviceid] = key_source::ofX11Device(name);
        qCDebug(lcKeySource) << "dispositivo" << it.data->deviceid << name;
    }
}

key_source::Source X11KeySource::deviceSource(std::uint16_t device)
{
    auto found = m_devices.find(device);
    if (found == m_devices.end()) {
        // A device plugged in since the list was read.
        readDevices();
        found = m_devices.find(device);
    }
    return found == m_devices.end() ? key_source::Source::Unknown : found->second;
}

bool X11KeySource::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
        return false;
    }
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_opcode) {
        return false;
    }
    if (generic->event_type == XCB_INPUT_HIERARCHY) {
        m_devices.clear();
        return false;
    }
    if (generic->event_type != XCB_INPUT_RAW_KEY_PRESS) {
        return false;
    }
    // Every field read here lies in the event's first 32 bytes, which xcb leaves in
    // place. A master device's copy of a slave's press names the slave as its source:
    // only the slave's own is noted, so each press counts once.
    const auto *raw = static_cast<const xcb_input_raw_key_press_event_t *>(message);
    if (raw->deviceid == raw->sourceid) {
        m_presses.pressed(raw->detail, raw->time, deviceSource(raw->sourceid));
    }
    return false;
}

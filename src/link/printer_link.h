#pragma once
// The only road between the library and the printer. The link owns the printer's two transports,
// serial and USB, behind one transport interface; each operation forwards to the selected one:
// the USB transport while the last open was of port 0, else the serial transport. The frame
// spoken follows the protocol variant (0 native, 1 DKR/ECF).
//
// One command: BeginRequest; AddField per field; Exchange (non-zero: the link is closed);
// GetLastStatus; when 0, CountReplyFields and GetReplyField. The reply stays readable until the
// next exchange; the request is emptied at the end of every exchange.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "link/port_params.h"
#include "link/serial_transport.h"
#include "link/transport_status.h"
#include "link/usb_transport.h"
#include "platform/clock.h"

namespace printerlink {

// How the link reaches the devices; an empty member uses the platform's serial ports or USB
// printer discovery. Tests put in-memory peers or pseudo-terminals here.
struct PortFactory {
    SerialTransport::PortOpener serial;
    UsbTransport::DeviceFinder usb;
};

class PrinterLink {
public:
    // Repetitions of a request whose reply carried another sequence byte; when they run out the
    // exchange reports kWrongSequence.
    static constexpr int kMaxSequenceRepeats = 3;

    // The frame dumps go to log (none: not written); every wait is measured on clock.
    explicit PrinterLink(platform::Clock& clock, core::LogSink* log = nullptr,
                         PortFactory ports = {});
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    // 1 when a transport is already open; else opens USB (port 0) or the serial port.
    [[nodiscard]] TransportStatus Open(const PortParams& params);
    // Closes the selected transport: 0, or 3 when it is not open.
    TransportStatus Close();
    // Serial: the modem-line check; USB: 0.
    TransportStatus CheckLine();

    void BeginRequest();
    // After BeginRequest: the request carries a secret, which the frame dumps leave out.
    void MarkRequestSecret();
    // kind 1: hexadecimal text (two characters a byte), 2: raw bytes; more: a separator follows.
    // Results 0, 9, 10, 13, 14 (null data).
    [[nodiscard]] TransportStatus AddField(const void* data, uint32_t length, int32_t kind,
                                           uint8_t more);
    // 3 when the selected transport is closed, else 0; the outcome is GetLastStatus().
    [[nodiscard]] TransportStatus Exchange();
    // 0 closed, 1 open and idle, 2 exchange in progress.
    int32_t GetState() const;
    [[nodiscard]] TransportStatus GetLastStatus() const;

    // Copies one field of the last reply. Numbers are written as native-endian integers (type
    // 0/1: one byte; 2: two bytes; 3: two bytes, or four for native data fields; 4..7: four
    // bytes); type 8 as text with a zero byte behind, cut to capacity - 1 bytes. length receives
    // the length of the value (for type 8 the bytes copied); 0 when absent. Results 0, 11, 12,
    // 13; 9 when capacity cannot hold the number.
    [[nodiscard]] TransportStatus GetReplyField(void* destination, size_t capacity, int32_t& length,
                                                int32_t index, int32_t type);
    // The same field as bytes (type 8), without a size limit.
    [[nodiscard]] TransportStatus GetReplyFieldText(int32_t index, std::string& text);
    int32_t CountReplyFields() const;

    // Stored in the transport selected at the time of the call.
    void SetLongCommandPolicy(uint8_t enable, int32_t t1, int32_t t2, int32_t t3, int32_t t4);
    void ArmOneShotLimit();

    // USB, DKR/ECF: the next block of a long reply by enquiry; its result is also the last
    // status. 3 when the USB transport is not the selected open one.
    TransportStatus RequestNextDkrEcfBlock();
    // 1 when the block read last announced further blocks.
    uint8_t IsDkrEcfMoreDataPending() const;

    void SetProtocolVariant(int32_t variant) { services_.protocolVariant = variant; }
    int32_t GetProtocolVariant() const { return services_.protocolVariant; }
    // 1 while the USB transport serves the link.
    uint8_t IsUsbSelected() const { return usbSelected_ ? 1 : 0; }

    // Level of the frame dumps of both transports (0: none), and where they go.
    void SetLogLevel(uint8_t level);
    void SetLogSink(core::LogSink* log) { services_.log = log; }
    void SetSimplifiedSerialConfig(uint8_t flag) { serial_.SetSimplifiedConfig(flag); }

    // Appends the checksum of the frame built so far: four hexadecimal characters (native) or one
    // 8-bit sum byte (DKR/ECF), by the protocol variant.
    void AppendChecksum(std::vector<uint8_t>& frame) const;
    // The four checksum characters of a stored native reply.
    static bool VerifyChecksum(const uint8_t* reply, int32_t length);

    // The transports themselves, for the connection code (stored replies) and tests.
    SerialTransport& Serial() { return serial_; }
    UsbTransport& Usb() { return usb_; }
    const SerialTransport& Serial() const { return serial_; }
    const UsbTransport& Usb() const { return usb_; }
    NativeSequenceCounter& Sequence() { return services_.sequence; }
    platform::Clock& Clock() { return services_.clock; }

private:
    TransportBase& Selected();
    const TransportBase& Selected() const;

    LinkServices services_;
    // Built serial first, so that unloading closes USB first.
    SerialTransport serial_;
    UsbTransport usb_;
    bool usbSelected_ = false;
};

}  // namespace printerlink

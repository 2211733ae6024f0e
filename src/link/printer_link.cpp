/*
 * Routes every link call to one of two transports. Open picks USB for port 0 and serial for any
 * other port, and keeps that choice in usbSelected_ until the next Open, so Close, request
 * building, Exchange and reply reads all act on that transport. Exchange wraps the transport's own
 * exchange with the busy and idle states, one resend after a NAK and a bounded repeat on a
 * sequence mismatch. It then stores the outcome as the last status and empties the request. Reply
 * fields are read through the transport and copied out with CopyReplyField, and the checksum
 * follows the protocol variant kept in the shared services.
 */
#include "link/printer_link.h"

#include "link/dkr_ecf_frame.h"
#include "link/native_frame.h"

namespace printerlink {

PrinterLink::PrinterLink(platform::Clock& clock, core::LogSink* log, PortFactory ports)
    : services_(clock), serial_(services_), usb_(services_) {
    services_.log = log;
    if (ports.serial) serial_.SetPortOpener(std::move(ports.serial));
    if (ports.usb) usb_.SetDeviceFinder(std::move(ports.usb));
}

TransportBase& PrinterLink::Selected() {
    if (usbSelected_) return usb_;
    return serial_;
}

const TransportBase& PrinterLink::Selected() const {
    if (usbSelected_) return usb_;
    return serial_;
}

TransportStatus PrinterLink::Open(const PortParams& params) {
    if (serial_.GetState() == kStateIdle || usb_.GetState() == kStateIdle) {
        return status::kAlreadyOpen;
    }
    // The selection is made before the open, so after a failed open, Close and Exchange still act
    // on the transport that was just tried.
    usbSelected_ = params.port == 0;
    return Selected().Open(params);
}

TransportStatus PrinterLink::Close() { return Selected().Close(); }

TransportStatus PrinterLink::CheckLine() { return Selected().CheckLine(); }

void PrinterLink::BeginRequest() { Selected().BeginRequest(); }

void PrinterLink::MarkRequestSecret() { Selected().MarkRequestSecret(); }

TransportStatus PrinterLink::AddField(const void* data, uint32_t length, int32_t kind,
                                      uint8_t more) {
    if (data == nullptr) return status::kNullData;
    return Selected().AddField(data, length, kind, more);
}

TransportStatus PrinterLink::Exchange() {
    TransportBase& transport = Selected();
    if (transport.GetState() == kStateClosed) return status::kNotOpen;
    // Busy is set before the exchange, so GetState reports 2 while it runs.
    transport.SetState(kStateBusy);

    TransportStatus result = transport.Exchange(false);
    // A NAK gets one resend, and its result then goes through the sequence check like any other
    // result.
    if (result == status::kNak) result = transport.ResendAfterNak();
    // The same request again, so that the printer sees the same sequence byte and can tell the
    // repetition; bounded, so that a printer that keeps answering out of step cannot hold us.
    for (int repeat = 0; result == status::kWrongSequence && repeat < kMaxSequenceRepeats;
         ++repeat) {
        // Exchange(true) reuses the current sequence byte instead of taking the next one, so a
        // request goes out at most four times in all.
        transport.RestoreSavedRequest();
        result = transport.Exchange(true);
    }

    // The outcome is reported only through GetLastStatus; the return value only tells that an
    // exchange was attempted.
    transport.SetLastStatus(result);
    // Beginning a new request here empties it, so the next command never carries this command's
    // fields.
    transport.BeginRequest();
    // A transport closed under the exchange (the USB device gone for good) stays closed.
    if (transport.GetState() == kStateBusy) transport.SetState(kStateIdle);
    return status::kSuccess;
}

int32_t PrinterLink::GetState() const { return Selected().GetState(); }

TransportStatus PrinterLink::GetLastStatus() const { return Selected().GetLastStatus(); }

TransportStatus PrinterLink::GetReplyField(void* destination, size_t capacity, int32_t& length,
                                           int32_t index, int32_t type) {
    length = 0;
    ReplyField field;
    TransportStatus result = Selected().ReadReplyField(index, type, field);
    if (result != status::kSuccess) {
        // For a type 8 read, a failure still leaves an empty zero-terminated string in the
        // destination.
        if (type == 8 && destination != nullptr && capacity > 0) {
            static_cast<uint8_t*>(destination)[0] = 0;
        }
        // A number field that holds other than decimal digits reads as 0, never as whatever the
        // destination held before.
        if (result == status::kBadFieldType && field.width > 0 && destination != nullptr) {
            // The converted field still holds number 0 at this point, so this copy only zeroes the
            // destination; its result and length are dropped, and the caller gets kBadFieldType
            // with length 0.
            int32_t ignored = 0;
            (void)CopyReplyField(field, destination, capacity, ignored);
        }
        return result;
    }
    // A null destination is checked only after a successful read, so a read failure takes
    // precedence over kNullData.
    if (destination == nullptr) return status::kNullData;
    return CopyReplyField(field, destination, capacity, length);
}

TransportStatus PrinterLink::GetReplyFieldText(int32_t index, std::string& text) {
    ReplyField field;
    TransportStatus result = Selected().ReadReplyField(index, 8, field);
    // The text is copied even when the read failed, giving whatever bytes the transport left in
    // the field.
    text.assign(field.text.begin(), field.text.end());
    return result;
}

int32_t PrinterLink::CountReplyFields() const { return Selected().CountReplyFields(); }

void PrinterLink::SetLongCommandPolicy(uint8_t enable, int32_t t1, int32_t t2, int32_t t3,
                                       int32_t t4) {
    Selected().SetLongCommandPolicy(LongCommandPolicy{enable, t1, t2, t3, t4});
}

void PrinterLink::ArmOneShotLimit() { Selected().ArmOneShotLimit(); }

TransportStatus PrinterLink::RequestNextDkrEcfBlock() {
    // Block enquiries are made only on USB; while serial is selected, this returns kNotOpen
    // without touching either transport.
    if (!usbSelected_) return status::kNotOpen;
    if (usb_.GetState() == kStateClosed) return status::kNotOpen;
    usb_.SetState(kStateBusy);
    TransportStatus result = usb_.RequestNextBlock();
    usb_.SetLastStatus(result);
    // As in Exchange, a transport that closed itself during the request stays closed.
    if (usb_.GetState() == kStateBusy) usb_.SetState(kStateIdle);
    return result;
}

uint8_t PrinterLink::IsDkrEcfMoreDataPending() const { return usb_.IsMoreDataPending(); }

void PrinterLink::SetLogLevel(uint8_t level) {
    usb_.SetLogLevel(level);
    serial_.SetLogLevel(level);
}

void PrinterLink::AppendChecksum(std::vector<uint8_t>& frame) const {
    // Only variant 1 uses the DKR/ECF sum; every other value, not only 0, gets the native
    // checksum.
    if (services_.protocolVariant == 1) {
        DkrEcfFrame::AppendChecksum(frame);
    } else {
        NativeFrame::AppendChecksum(frame);
    }
}

bool PrinterLink::VerifyChecksum(const uint8_t* reply, int32_t length) {
    if (reply == nullptr || length < 0) return false;
    // The check always uses the native frame's checksum, whatever protocol variant is set.
    return NativeFrame::VerifyChecksum(reply, static_cast<size_t>(length));
}

}  // namespace printerlink

#include "link/printer_link.h"

#include "link/dkr_ecf_frame.h"
#include "link/native_frame.h"
#include "link/serial_transport.h"
#include "link/usb_transport.h"

namespace printerlink {
namespace PrinterLink {
namespace {

uint8_t g_usbSelected = 0;
int32_t g_protocolVariant = 0;

TransportBase& Selected() {
    if (g_usbSelected != 0) return PrinterUsbTransport();
    return PrinterSerialTransport();
}

TransportStatus ReadField(int32_t index, int32_t type, ReplyField& field) {
    if (g_usbSelected != 0) return PrinterUsbTransport().ReadReplyField(index, type, field);
    return PrinterSerialTransport().ReadReplyField(index, type, field);
}

}  // namespace

SerialTransport& PrinterSerialTransport() {
    static SerialTransport transport;
    return transport;
}

UsbTransport& PrinterUsbTransport() {
    // Built after the serial transport, so that unloading closes USB first.
    PrinterSerialTransport();
    static UsbTransport transport;
    return transport;
}

TransportStatus Open(const PortParams& params) {
    if (PrinterSerialTransport().GetState() == kStateIdle ||
        PrinterUsbTransport().GetState() == kStateIdle) {
        return status::kAlreadyOpen;
    }
    g_usbSelected = params.port == 0 ? 1 : 0;
    if (g_usbSelected != 0) return PrinterUsbTransport().Open();
    return PrinterSerialTransport().Open(params);
}

TransportStatus Close() {
    if (g_usbSelected != 0) return PrinterUsbTransport().Close();
    return PrinterSerialTransport().Close();
}

TransportStatus CheckLine() {
    if (g_usbSelected != 0) return status::kSuccess;
    return PrinterSerialTransport().CheckLine();
}

void BeginRequest() { Selected().BeginRequest(); }

TransportStatus AddField(const void* data, uint32_t length, int32_t kind, uint8_t more) {
    if (data == nullptr) return status::kNullData;
    if (g_usbSelected != 0) return PrinterUsbTransport().AddField(data, length, kind, more);
    return PrinterSerialTransport().AddField(data, length, kind, more);
}

TransportStatus Exchange() {
    TransportBase& transport = Selected();
    if (transport.GetState() == kStateClosed) return status::kNotOpen;
    transport.SetState(kStateBusy);

    const bool usb = g_usbSelected != 0;
    auto run = [&](bool keepSequence) {
        return usb ? PrinterUsbTransport().Exchange(keepSequence)
                   : PrinterSerialTransport().Exchange(keepSequence);
    };
    TransportStatus result = run(false);
    if (usb && result == status::kNak) result = PrinterUsbTransport().ResendAfterDkrEcfNak();
    // The same request again, so that the printer sees the same sequence byte and can tell the
    // repetition; bounded, so that a printer that keeps answering out of step cannot hold us.
    for (int repeat = 0; result == status::kWrongSequence && repeat < kMaxSequenceRepeats;
         ++repeat) {
        transport.RestoreSavedRequest();
        result = run(true);
    }

    transport.SetLastStatus(result);
    transport.BeginRequest();
    // A transport closed under the exchange (the USB device gone for good) stays closed.
    if (transport.GetState() == kStateBusy) transport.SetState(kStateIdle);
    return status::kSuccess;
}

int32_t GetState() { return Selected().GetState(); }

TransportStatus GetLastStatus() { return Selected().GetLastStatus(); }

TransportStatus GetReplyField(void* destination, size_t capacity, int32_t& length, int32_t index,
                              int32_t type) {
    length = 0;
    ReplyField field;
    TransportStatus result = ReadField(index, type, field);
    if (result != status::kSuccess) {
        if (type == 8 && destination != nullptr && capacity > 0) {
            static_cast<uint8_t*>(destination)[0] = 0;
        }
        // A number field that holds other than decimal digits reads as 0, never as whatever the
        // destination held before.
        if (result == status::kBadFieldType && field.width > 0 && destination != nullptr) {
            int32_t ignored = 0;
            CopyReplyField(field, destination, capacity, ignored);
        }
        return result;
    }
    if (destination == nullptr) return status::kNullData;
    return CopyReplyField(field, destination, capacity, length);
}

TransportStatus GetReplyFieldText(int32_t index, std::string& text) {
    ReplyField field;
    TransportStatus result = ReadField(index, 8, field);
    text.assign(field.text.begin(), field.text.end());
    return result;
}

int32_t CountReplyFields() {
    if (g_usbSelected != 0) return PrinterUsbTransport().CountReplyFields();
    return PrinterSerialTransport().CountReplyFields();
}

void SetLongCommandPolicy(uint8_t enable, int32_t t1, int32_t t2, int32_t t3, int32_t t4) {
    Selected().SetLongCommandPolicy(LongCommandPolicy{enable, t1, t2, t3, t4});
}

void ArmOneShotLimit() { Selected().ArmOneShotLimit(); }

TransportStatus RequestNextDkrEcfBlock() {
    if (g_usbSelected == 0) return status::kNotOpen;
    UsbTransport& usb = PrinterUsbTransport();
    if (usb.GetState() == kStateClosed) return status::kNotOpen;
    usb.SetState(kStateBusy);
    TransportStatus result = usb.RequestNextBlock();
    usb.SetLastStatus(result);
    if (usb.GetState() == kStateBusy) usb.SetState(kStateIdle);
    return result;
}

uint8_t IsDkrEcfMoreDataPending() { return PrinterUsbTransport().IsMoreDataPending(); }

void SetProtocolVariant(int32_t variant) { g_protocolVariant = variant; }

int32_t GetProtocolVariant() { return g_protocolVariant; }

uint8_t IsUsbSelected() { return g_usbSelected; }

void SetLogLevel(const char* folder, uint8_t level) {
    PrinterUsbTransport().SetLogLevel(folder, level);
    PrinterSerialTransport().SetLogLevel(folder, level);
}

void SetSimplifiedSerialConfig(uint8_t flag) { PrinterSerialTransport().SetSimplifiedConfig(flag); }

void AppendChecksum(std::vector<uint8_t>& frame) {
    if (g_protocolVariant == 1) {
        DkrEcfFrame::AppendChecksum(frame);
    } else {
        NativeFrame::AppendChecksum(frame);
    }
}

bool VerifyChecksum(const uint8_t* reply, int32_t length) {
    if (reply == nullptr || length < 0) return false;
    return NativeFrame::VerifyChecksum(reply, static_cast<size_t>(length));
}

}  // namespace PrinterLink
}  // namespace printerlink

#pragma once
// The only road between the library and the printer. Each operation forwards to one of the two
// process-wide transports: the USB transport while the last open was of port 0, else the serial
// transport of the printer. The frame spoken follows the protocol variant (0 native, 1 DKR/ECF).
//
// One command: BeginRequest; AddField per field; Exchange (non-zero: the link is closed);
// GetLastStatus; when 0, CountReplyFields and GetReplyField. The reply stays readable until the
// next exchange; the request is emptied at the end of every exchange.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/port_params.h"
#include "link/transport_status.h"

namespace printerlink {

class SerialTransport;
class UsbTransport;

namespace PrinterLink {

// Repetitions of a request whose reply carried another sequence byte; when they run out the
// exchange reports kWrongSequence.
inline constexpr int kMaxSequenceRepeats = 3;

// 1 when a transport is already open; else opens USB (port 0) or the serial port.
TransportStatus Open(const PortParams& params);
// Closes the selected transport: 0, or 3 when it is not open.
TransportStatus Close();
// Serial: the modem-line check; USB: 0.
TransportStatus CheckLine();

void BeginRequest();
// kind 1: hexadecimal text (two characters a byte), 2: raw bytes; more: a separator follows.
// Results 0, 9, 10, 13, 14 (null data).
TransportStatus AddField(const void* data, uint32_t length, int32_t kind, uint8_t more);
// 3 when the selected transport is closed, else 0; the outcome is GetLastStatus().
TransportStatus Exchange();
// 0 closed, 1 open and idle, 2 exchange in progress.
int32_t GetState();
TransportStatus GetLastStatus();

// Copies one field of the last reply. Numbers are written as native-endian integers (type 0/1:
// one byte; 2: two bytes; 3: two bytes, or four for native data fields; 4..7: four bytes); type 8
// as text with a zero byte behind, cut to capacity - 1 bytes. length receives the length of the
// value (for type 8 the bytes copied); 0 when absent. Results 0, 11, 12, 13; 9 when capacity
// cannot hold the number.
TransportStatus GetReplyField(void* destination, size_t capacity, int32_t& length, int32_t index,
                              int32_t type);
// The same field as bytes (type 8), without a size limit.
TransportStatus GetReplyFieldText(int32_t index, std::string& text);
int32_t CountReplyFields();

// Stored in the transport selected at the time of the call.
void SetLongCommandPolicy(uint8_t enable, int32_t t1, int32_t t2, int32_t t3, int32_t t4);
void ArmOneShotLimit();

// USB, DKR/ECF: the next block of a long reply by enquiry; its result is also the last status.
// 3 when the USB transport is not the selected open one.
TransportStatus RequestNextDkrEcfBlock();
// 1 when the block read last announced further blocks.
uint8_t IsDkrEcfMoreDataPending();

void SetProtocolVariant(int32_t variant);
int32_t GetProtocolVariant();
// 1 while the USB transport serves the link.
uint8_t IsUsbSelected();

// Level of the frame logs of both transports; with a folder (not null) also their log folder.
void SetLogLevel(const char* folder, uint8_t level);
void SetSimplifiedSerialConfig(uint8_t flag);

// Appends the checksum of the frame built so far: four hexadecimal characters (native) or one
// 8-bit sum byte (DKR/ECF), by the protocol variant.
void AppendChecksum(std::vector<uint8_t>& frame);
// The four checksum characters of a stored native reply.
bool VerifyChecksum(const uint8_t* reply, int32_t length);

// The process-wide transports, built on first use in load order: serial, then USB. Tests and the
// connection code reach them here (openers, stored replies); nothing else should.
SerialTransport& PrinterSerialTransport();
UsbTransport& PrinterUsbTransport();

}  // namespace PrinterLink
}  // namespace printerlink

#pragma once
// "ptable.bin": for the coupon or receipt in progress on a DKR/ECF printer, the running number of
// each payment mapped to its order among the card-linked payments, so that a card voucher can
// name its payment the way the printer counts. Reset at each opening, grown by every payment,
// read by the card-voucher opening.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "session/interface_core.h"

namespace operations {

class PaymentOrderTable {
public:
    static constexpr std::size_t kEntries = 31;
    static constexpr std::size_t kResetTextChars = 10;
    static constexpr std::size_t kFileBytes = kEntries * 8 + 4 + 4 + kResetTextChars;  // 266

    struct Entry {
        int32_t key = 0;    // the payment's running number
        int32_t value = 0;  // its order among the card-linked payments, from 1
    };
    struct Record {
        std::array<Entry, kEntries> entries{};
        int32_t counter = 0;  // running number of the last payment registered
        int32_t count = 0;    // valid entries
        std::array<char, kResetTextChars> resetText{};

        std::string Encode() const;
        // A short buffer leaves the rest zero; a count outside 0..31 is clamped.
        static Record Decode(const std::string& bytes);
    };

    // 0 when the payment method is card-linked (the printer's payment table says so), else 1.
    using CardMethodCheck = std::function<int(int method)>;

    PaymentOrderTable(session::InterfaceCore& session, CardMethodCheck isCardPaymentMethod)
        : session_(session), isCardPaymentMethod_(std::move(isCardPaymentMethod)) {}

    int Load(Record& record);
    int Save(const Record& record);
    int Reset(int number);
    int Register(int paymentMethod);
    // 0 and the order of the payment `key`; 1, value untouched, when it is not in the table.
    int Lookup(int key, int& value);

private:
    // The file's path, or empty when the per-printer folder does not resolve.
    std::string Path();
    void LogOpenFailure(const std::string& path);

    session::InterfaceCore& session_;
    CardMethodCheck isCardPaymentMethod_;
};

}  // namespace operations

#include "printer_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bytes.h"

namespace emulator {

namespace {

struct Default {
    const char* key;
    const char* value;
};

// The printer a new state file describes: a generation-3 model whose serial number gives the
// generation class 3 (characters 3 and 4 are "08"), on firmware 310.
constexpr Default kDefaults[] = {
    {"serial", "TV081500000000001234"},
    {"brand", "TAVRO"},
    {"ecf_type", "ECF-IF"},
    {"model", "QX-K28 LMIII"},
    {"memory_kind", "MFD"},
    {"sb_version", "01.00.00"},
    {"sb_date", "01012026"},
    {"sb_time", "120000"},
    {"firmware_build", "310"},
    {"ds_key", "3A5F0C7E9B214D68A1C3E5F70B1D2F43"},
    {"printer_status", "0000"},
    {"fiscal_status", "C000"},
    {"usb_protocol", "dkr"},
    {"clock_offset_s", "0"},
    {"counters", "0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    {"statistics", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    // The fiscal side: tables the coupon is checked against, decimal places of the item
    // commands, the owner's data.
    {"tax_table", "T1800,T1200,T0700,T2500,S0500,S0200"},
    {"payment_table", "Dinheiro,Cheque,Cartao Credito*,Cartao Debito*"},
    {"nonfiscal_table", "Sangria,Suprimento"},
    {"report_table", "Relatorio Geral"},
    {"quantity_decimals", "3"},
    {"price_decimals", "2"},
    {"round_trunc", "SN"},
    {"cliche", "TAVRO COMERCIO LTDA,RUA DAS FLORES 100,CENTRO - SAO PAULO - SP,"},
    {"cnpj", "12.345.678/0001-95"},
    {"ie", "123.456.789.110"},
    {"im", "1234567"},
    {"ecf_number", "001"},
    {"store_number", "0001"},
    {"user_number", "1"},
    {"user_since", "01012026"},
    {"currency", "R$"},
    {"chars_per_line", "56"},
    {"gt_code", "ABCDEFGHIJ"},
    {"iss_discount", "N"},
    {"paper_cut", "S"},
    {"operator", ""},
};

constexpr const char* kAttachmentNames[] = {"mf", "mfd"};

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        if (error) *error = "cannot flush " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

PrinterState::PrinterState() {
    for (const auto& d : kDefaults) values_[d.key] = d.value;
}

bool PrinterState::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;
        if (error) *error = "cannot open state file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        values_[Trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    if (in.bad()) {
        if (error) *error = "cannot read state file " + path;
        return false;
    }
    for (const char* name : kAttachmentNames) {
        std::ifstream file(path + "." + name, std::ios::binary);
        if (!file) continue;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        attachments_[name] = Attached{bytes.str(), false};
    }
    dirty_ = false;
    return true;
}

bool PrinterState::Save(const std::string& path, std::string* error) const {
    std::ostringstream text;
    text << "# tavro-emulator printer state\n";
    for (const auto& [key, value] : values_) text << key << '=' << value << '\n';
    if (!WriteFileAtomically(path, text.str(), error)) return false;
    for (auto& [name, attached] : attachments_) {
        if (!attached.changed) continue;
        if (!WriteFileAtomically(path + "." + name, attached.bytes, error)) return false;
        attached.changed = false;
    }
    return true;
}

const std::string& PrinterState::Attachment(std::string_view name) const {
    return attachments_[std::string(name)].bytes;
}

std::string& PrinterState::MutableAttachment(std::string_view name) {
    Attached& attached = attachments_[std::string(name)];
    attached.changed = true;
    dirty_ = true;
    return attached.bytes;
}

std::string PrinterState::Get(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int64_t PrinterState::GetInt(std::string_view key, int64_t fallback) const {
    std::string text = Trim(Get(key));
    bool negative = !text.empty() && text[0] == '-';
    auto value = ParseDecimal(negative ? std::string_view(text).substr(1) : std::string_view(text),
                              static_cast<uint64_t>(INT64_MAX));
    if (!value) return fallback;
    return negative ? -static_cast<int64_t>(*value) : static_cast<int64_t>(*value);
}

uint16_t PrinterState::GetHexWord(std::string_view key, uint16_t fallback) const {
    auto value = ParseHexNumber(Trim(Get(key)), 0xFFFF);
    return value ? static_cast<uint16_t>(*value) : fallback;
}

void PrinterState::Set(std::string_view key, std::string_view value) {
    std::string clean(value);
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    auto it = values_.find(key);
    if (it != values_.end() && it->second == clean) return;
    values_[std::string(key)] = clean;
    dirty_ = true;
}

void PrinterState::SetInt(std::string_view key, int64_t value) { Set(key, std::to_string(value)); }

int64_t PrinterState::Counter(int number) const {
    if (number < 1 || number > kCounterCount) return 0;
    auto parts = Split(Get("counters"), ',');
    if (static_cast<size_t>(number) > parts.size()) return 0;
    auto value = ParseDecimal(Trim(parts[static_cast<size_t>(number - 1)]), 999999999);
    return value ? static_cast<int64_t>(*value) : 0;
}

void PrinterState::SetCounter(int number, int64_t value) {
    if (number < 1 || number > kCounterCount) return;
    std::string text;
    for (int i = 1; i <= kCounterCount; ++i) {
        if (i > 1) text.push_back(',');
        text += std::to_string(i == number ? value : Counter(i));
    }
    Set("counters", text);
}

}  // namespace emulator

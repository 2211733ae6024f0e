/*
 * Accumulates the mirror text. Begin checks the kind against the mask and writes the heading. Line
 * adds printed lines only while a kept document is open. End closes the document with a rule of
 * '=' and clears the flag. Take hands the text over. Every line passes through Put.
 */
#include "mirror/document_mirror_text.h"

#include <algorithm>
#include <cstdio>

namespace mirror {

void DocumentMirrorText::Put(std::string_view line) {
    const size_t start = text_.size();
    text_.append(line.substr(0, std::min(line.size(), kMirrorLineWidth)));
    for (size_t i = start; i < text_.size(); ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c < 0x20 || c == 0x7F) text_[i] = ' ';
    }
    text_.push_back('\n');
}

bool DocumentMirrorText::Begin(int kind, uint32_t coo, std::string_view date,
                               std::string_view time) {
    inDocument_ = (mask_ & kind) != 0;
    if (!inDocument_) return false;
    heading_.assign(date.substr(0, 10));
    heading_ += ' ';
    heading_ += time.substr(0, 8);
    // Pads or cuts the heading to 46 characters, so "COO:" starts at column 47 and its six digits
    // at column 51.
    heading_.resize(kCooLabelColumn - 1, ' ');
    char number[16];
    std::snprintf(number, sizeof number, "COO:%06u", coo % 1000000);
    heading_ += number;
    Put(heading_);
    return true;
}

void DocumentMirrorText::Line(std::string_view text) {
    if (inDocument_) Put(text);
}

void DocumentMirrorText::End() {
    if (inDocument_) Put(std::string(kMirrorLineWidth, '='));
    inDocument_ = false;
}

std::string DocumentMirrorText::Take() {
    std::string out;
    out.swap(text_);
    return out;
}

}  // namespace mirror

/*
 * Implements the list-directed reader declared in list_read.h. next_line fetches lines, counting
 * them for messages and capping their length. next_token cuts the current line into values, null
 * values and slashes, handling quotes. read_items applies repeat counts and nulls and passes each
 * value to assign, which converts and stores it. read fetches a new line first while read_on does
 * not, and both leave pos_ just past the last separator consumed, so read_on continues the same
 * record. The reader reports its errors through fail with the file name, the record and the
 * current line number.
 */
#include "common/list_read.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/format.h"
#include "common/log.h"

namespace qelta {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char* kind_name(ListReader::Item::Kind k) {
    switch (k) {
    case ListReader::Item::Int: return "an integer";
    case ListReader::Item::Real: return "a real number";
    case ListReader::Item::Text: return "a text";
    }
    return "an item";
}

}  // namespace

// A single leading '+' is stripped here because from_chars accepts only '-'. "++5" and "+-5" are
// refused, as is empty text. The whole text must be consumed, so "12a" gives false.
bool parse_int(std::string_view s, int& v) {
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || (plus && s.front() == '-')) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// The text is rebuilt into a form from_chars takes: a leading '+' is dropped, a D, E or Q exponent
// letter becomes 'e', and a sign straight after the mantissa starts the exponent. For example
// "1.5D+02" becomes "1.5e+02" and "1.5-3" becomes "1.5e-3".
bool parse_real(std::string_view s, double& v) {
    // [sign] mantissa [exponent]; mantissa: digits [. digits] or . digits;
    // exponent: (E|D|Q) [sign] digits, or sign digits.
    std::string t;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') t += '-';
        ++i;
    }
    std::size_t ndig = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t += s[i++], ++ndig;
    if (i < s.size() && s[i] == '.') {
        t += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t += s[i++], ++ndig;
    }
    // The mantissa needs at least one digit, so "." and "-.E5" are refused.
    if (ndig == 0) return false;
    if (i < s.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        // After the mantissa only an exponent letter or a sign may follow; "1.5x" is refused here.
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return false;
        t += 'e';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) t += s[i++];
        std::size_t nexp = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t += s[i++], ++nexp;
        // The exponent needs digits and must end the text, so "1E" and "1E5x" are refused.
        if (nexp == 0 || i != s.size()) return false;
    }
    // A value outside the range of double gives an error code from from_chars and so false.
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

ListReader::ListReader(std::string_view file_name) : name_(file_name), in_(name_) {
    if (!in_) fatal_stop({"Cannot open the file \"" + name_ + "\": " + std::strerror(errno)});
}

void ListReader::fail(int record, std::string_view what) const {
    // line_no_ is the number of the last line fetched, which is where the offending item was read.
    refuse_record(name_, record, "line " + std::to_string(line_no_), what);
}

void ListReader::require(int record, std::string_view what, double v, const Range& r) const {
    if (!r.holds(v)) fail(record, outside(what, v, r));
}

void ListReader::require(int record, std::string_view what, long v, long lo, long hi) const {
    if (v < lo || v > hi) fail(record, outside(what, v, lo, hi));
}

// The next line, without its line end; false at the end of the file. A line
// longer than max_line_length is refused as soon as it is.
bool ListReader::next_line(int record) {
    std::streambuf* buf = in_.rdbuf();
    line_.clear();
    pos_ = 0;
    int c = buf->sbumpc();
    // End of file is reported only when not even one character is left, so a last line without
    // '\n' is still returned.
    if (c == std::char_traits<char>::eof()) return false;
    ++line_no_;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = buf->sbumpc()) {
        // The check comes before the append, so reading stops at the first character past the
        // limit instead of buffering the rest of the file.
        if (line_.size() == max_line_length)
            fail(record, "the line does not end within " + std::to_string(max_line_length) +
                             " characters, the most a line of this file may hold");
        line_ += static_cast<char>(c);
    }
    // Drops the carriage return of CRLF line ends.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
}

void ListReader::skip(int record) {
    if (!next_line(record)) fail(record, "end of file, expected a record");
}

std::string ListReader::read_line(int record, std::string_view what) {
    if (!next_line(record)) fail(record, "end of file, expected " + std::string(what));
    return line_;
}

bool ListReader::read_line_if_any(int record, std::string& line) {
    if (!next_line(record)) return false;
    line = line_;
    return true;
}

// One value, a null value or the slash, from the current position on,
// continuing on the next lines when the current one is used up. After a
// value the separator that follows it (blanks and at most one comma) is
// consumed.
// A quoted text from the quote at the current position; a doubled quote
// stands for itself. It is appended behind a '\0', which marks a quoted text
// (never a number, never a repeat count).
void ListReader::read_quoted(int record, std::string_view what, std::string& text) {
    // The same character that opened the text closes it, so ' may appear inside "..." and the
    // reverse.
    char q = line_[pos_++];
    // assign recognises this marker, strips it, and refuses quoted text for a number.
    text += '\0';
    for (;;) {
        if (pos_ >= line_.size()) fail(record, "unterminated quoted text for " + std::string(what));
        if (line_[pos_] == q) {
            if (pos_ + 1 < line_.size() && line_[pos_ + 1] == q) {
                text += q;
                pos_ += 2;
                continue;
            }
            ++pos_;
            return;
        }
        text += line_[pos_++];
    }
}

ListReader::Token ListReader::next_token(int record, std::string_view what, std::string& text) {
    text.clear();
    for (;;) {
        while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
        if (pos_ < line_.size()) break;
        // Blank and used-up lines are passed over, so the items of a read may span several lines;
        // end of file before the value is fatal.
        if (!next_line(record)) fail(record, "end of file, expected " + std::string(what));
    }
    char c = line_[pos_];
    // The separator after the previous value already took one comma, so a comma here means nothing
    // stood between two commas: a null value.
    if (c == ',') {
        ++pos_;
        return Token::Null;
    }
    // The slash is not consumed, so pos_ stays on it.
    if (c == '/') return Token::Slash;
    if (c == '\'' || c == '"') {
        read_quoted(record, what, text);
    } else {
        while (pos_ < line_.size() && !is_blank(line_[pos_]) && line_[pos_] != ',' && line_[pos_] != '/') {
            // r*'text': a repeated quoted text
            if ((line_[pos_] == '\'' || line_[pos_] == '"') && text.size() >= 2 && text.back() == '*' &&
                text.find_first_not_of("0123456789") == text.size() - 1) {
                // Only digits followed by one '*' may precede the quote. For 3*'ab' the text
                // becomes "3*", the marker and "ab", and read_items splits it at the star into a
                // repeated quoted value.
                read_quoted(record, what, text);
                break;
            }
            text += line_[pos_++];
        }
    }
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    // At most one comma is consumed, so in "1,,2" the second comma yields a null value.
    if (pos_ < line_.size() && line_[pos_] == ',') ++pos_;
    return Token::Value;
}

void ListReader::assign(const Item& item, const std::string& text, int record) const {
    bool quoted = !text.empty() && text[0] == '\0';
    std::string_view value = quoted ? std::string_view(text).substr(1) : std::string_view(text);
    auto bad = [&] {
        fail(record, "expected " + std::string(kind_name(item.kind)) + " for the " + std::string(item.what) +
                         ", found \"" + std::string(value) + "\"");
    };
    switch (item.kind) {
    case Item::Int:
        if (quoted || !parse_int(value, *static_cast<int*>(item.target))) bad();
        break;
    case Item::Real:
        if (quoted || !parse_real(value, *static_cast<double*>(item.target))) bad();
        break;
    case Item::Text: {
        // A text longer than the field is refused. A shorter one is padded with blanks to
        // text_length.
        if (static_cast<int>(value.size()) > item.text_length)
            fail(record, "the " + std::string(item.what) + " \"" + std::string(value) + "\" is longer than " +
                             std::to_string(item.text_length) + " characters");
        char* dst = static_cast<char*>(item.target);
        std::size_t n = value.size();
        std::memcpy(dst, value.data(), n);
        std::memset(dst + n, ' ', item.text_length - n);
        break;
    }
    }
}

void ListReader::read(int record, std::initializer_list<Item> items, Nulls nulls) {
    // No item has been read yet, so the message names the first one.
    if (!next_line(record))
        fail(record, "end of file, expected " + std::string(kind_name(items.begin()->kind)) + " for the " +
                         std::string(items.begin()->what));
    read_items(record, items, nulls);
}

void ListReader::read_on(int record, std::initializer_list<Item> items, Nulls nulls) {
    read_items(record, items, nulls);
}

void ListReader::read_items(int record, std::initializer_list<Item> items, Nulls nulls) {
    auto missing = [&](const Item& it, std::string_view why) {
        fail(record, "the " + std::string(it.what) + " is missing: " + std::string(why));
    };
    std::string text;
    // The repeat state lives only for one call. Copies left over after the last item are dropped
    // and never reach a later read.
    int repeat = 0;       // copies left of a repeated value
    bool repeat_null = false;
    std::string repeated;
    for (const Item& it : items) {
        std::string what = std::string(kind_name(it.kind)) + " for the " + std::string(it.what);
        if (repeat == 0) {
            Token t = next_token(record, what, text);
            // Items from this one on are left unchanged. Where nulls are refused, that is fatal.
            if (t == Token::Slash) {
                if (nulls == Nulls::refused) missing(it, "a slash ends the record before it");
                return;
            }
            if (t == Token::Null) {
                if (nulls == Nulls::refused) missing(it, "a null value (nothing between two commas) is in its place");
                continue;
            }
            // r*c or r*
            auto star = text.find('*');
            int r = 0;
            // The leading '\0' check keeps a quoted text containing '*' from being taken as a
            // repeat. "2*3.5" gives r = 2 and "3.5". "*5" fails parse_int and goes to assign,
            // which refuses it.
            if (text[0] != '\0' && star != std::string::npos && parse_int(text.substr(0, star), r)) {
                if (r < 1) fail(record, "repeat count below 1 in \"" + text + "\"");
                repeat = r;
                repeated = text.substr(star + 1);
                // "r*" leaves nothing after the star: r null values.
                repeat_null = repeated.empty();
            } else {
                assign(it, text, record);
                continue;
            }
        }
        // The item that read the token takes the first copy. With "3*7" this item gets 7, repeat
        // drops to 2, and the next two items take the rest.
        --repeat;
        if (repeat_null && nulls == Nulls::refused)
            missing(it, "a repeated null value (\"" + std::string(text) + "\") is in its place");
        if (!repeat_null) assign(it, repeated, record);
    }
}

}  // namespace qelta

// What the reader's source files share: its error texts and the digit test.
#pragma once

namespace tovi::json {

// Each text is passed to error or peek_error; skip_value chooses among the EOF texts by the
// innermost open bracket, so input ending inside `[` gives kEofList.
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kExpectedValue = "expected value";
// skip_value reports this text and the next only after a value inside the bracket, when the
// following byte is neither a comma nor the matching closer.
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidCodePoint = "invalid unicode code point";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";

// Takes int so the -1 that peek_byte returns at the end of the text tests false.
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace tovi::json

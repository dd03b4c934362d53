/*
 * Splits pppd option text into words the way pppd's option reader does, so the fake pppd can
 * follow `file` includes and pick out the options it records. A single pass walks the string:
 * between words it skips white space, `#` comments and backslash-newline continuations, and within
 * a word it handles quoting and backslash escapes. A word ends only at unquoted white space, so
 * quotes group text but never end a word by themselves.
 */
#include "pppd_words.h"

#include <cctype>

namespace qor::testing_support {

std::vector<std::string> split_pppd_words(const std::string& s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Skip white space, comments and backslash-newline.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // '#' begins a comment only where a word would begin; inside a word it is appended as a
        // plain character, so "a#b" is one word.
        if (c == '#') {
            while (i < n && s[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '\\' && i + 1 < n && s[i + 1] == '\n') {
            i += 2;
            continue;
        }
        std::string word;
        char quote = 0;
        while (i < n) {
            const char ch = s[i];
            // Escapes are checked before quotes, so they also work inside quoted text. A lone
            // backslash at the very end of the input is not an escape and is kept as a literal
            // character.
            if (ch == '\\' && i + 1 < n) {
                const char e = s[i + 1];
                i += 2;
                switch (e) {
                    // An escaped newline inside a word adds nothing, so the word carries on from
                    // the next line.
                    case '\n':
                        break;
                    case 'a':
                        word += '\a';
                        break;
                    case 'b':
                        word += '\b';
                        break;
                    case 'f':
                        word += '\f';
                        break;
                    case 'n':
                        word += '\n';
                        break;
                    case 'r':
                        word += '\r';
                        break;
                    case 's':
                        word += ' ';
                        break;
                    case 't':
                        word += '\t';
                        break;
                    default:
                        // Up to three octal digits are read, so "\101" gives 'A' (65) and "\0"
                        // gives a NUL byte.
                        if (e >= '0' && e <= '7') {
                            int value = e - '0';
                            for (int k = 0; k < 2 && i < n && s[i] >= '0' && s[i] <= '7'; ++k) {
                                value = value * 8 + (s[i++] - '0');
                            }
                            word += static_cast<char>(value);
                        } else {
                            word += e;
                        }
                }
                continue;
            }
            // Inside quotes, white space and the other quote character are kept. The closing quote
            // ends only the group, not the word, so "a"b gives ab.
            if (quote) {
                if (ch == quote) {
                    quote = 0;
                } else {
                    word += ch;
                }
                ++i;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(ch))) {
                break;
            }
            if (ch == '"' || ch == '\'') {
                quote = ch;
            } else {
                word += ch;
            }
            ++i;
        }
        // A word is pushed whenever this point is reached, so a bare "" yields an empty word.
        words.push_back(word);
    }
    return words;
}

}  // namespace qor::testing_support

/*
 * Turns registration script text into a tree of roots and keys without touching the registry. The
 * lexer produces tokens on demand, and the parser holds one current token and descends
 * recursively, one call of Key per nesting level. Variables are replaced only after a token has
 * been cut out, so quotes, braces or spaces in a variable's value cannot change the structure of
 * the script. Any error throws ScriptError, and no partial result is returned.
 */
#include "registrar_script.h"

#include <cstdint>

#include "platform/ini/ini_document.h"

namespace comlite {

namespace {

using platform::EqualsNoCase;
using platform::registry::Value;

// Bounds the recursion of Key, and with it the depth of the tree that callers walk recursively.
// Top-level keys are depth 1, so 64 levels pass and the 65th throws.
constexpr int kMaxDepth = 64;

// Name is bare text or a braced GUID and Text is quoted. The difference matters because only a
// Name can be a keyword.
struct Token {
    enum Kind { Name, Text, Open, Close, Equals, End } kind = End;
    std::string text;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsGuidChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    Token Next() {
        while (pos_ < s_.size() && IsSpace(s_[pos_]))
            ++pos_;
        if (pos_ == s_.size())
            return {Token::End, {}};
        char c = s_[pos_];
        if (c == '{') {
            // "{" followed by GUID characters up to "}" is a key name.
            std::size_t e = pos_ + 1;
            while (e < s_.size() && IsGuidChar(s_[e]))
                ++e;
            // Needs at least one GUID character and the closing brace directly after the run. A
            // block opener followed by a space or newline fails this and becomes Open, while
            // "{abc}" written without spaces is read as a name.
            if (e > pos_ + 1 && e < s_.size() && s_[e] == '}') {
                Token t{Token::Name, std::string(s_.substr(pos_, e + 1 - pos_))};
                pos_ = e + 1;
                return t;
            }
            ++pos_;
            return {Token::Open, {}};
        }
        if (c == '}') {
            ++pos_;
            return {Token::Close, {}};
        }
        if (c == '=') {
            ++pos_;
            return {Token::Equals, {}};
        }
        if (c == '\'') {
            std::string text;
            ++pos_;
            for (;;) {
                if (pos_ == s_.size())
                    throw ScriptError("unterminated text");
                if (s_[pos_] == '\'') {
                    // A doubled quote stands for one quote and does not end the text: 'it''s'
                    // gives it's.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                text += s_[pos_++];
            }
            return {Token::Text, text};
        }
        std::size_t b = pos_;
        // The character at pos_ is neither a space nor special here, so the name has at least one
        // character and the lexer moves on. Specials end a name without spaces: CLSID=s gives
        // three tokens.
        while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '{' && s_[pos_] != '}' &&
               s_[pos_] != '=' && s_[pos_] != '\'')
            ++pos_;
        return {Token::Name, std::string(s_.substr(b, pos_ - b))};
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

class Parser {
public:
    Parser(std::string_view text, const std::map<std::string, std::string>& variables)
        : lexer_(text), variables_(variables) {
        // Loads the first token, so that token_ is the next unconsumed token whenever a parse
        // method starts.
        Advance();
    }

    std::vector<ScriptRoot> Script() {
        std::vector<ScriptRoot> roots;
        while (token_.kind != Token::End) {
            if (token_.kind != Token::Name)
                throw ScriptError("a root key was expected");
            ScriptRoot root;
            root.tree = Tree(token_.text);
            Advance();
            Expect(Token::Open);
            // At the end of the input Key finds no name and throws, so an unclosed root block
            // cannot loop forever.
            while (token_.kind != Token::Close)
                root.keys.push_back(Key(1));
            Advance();
            roots.push_back(std::move(root));
        }
        return roots;
    }

private:
    static ScriptRoot::Tree Tree(std::string_view name) {
        if (EqualsNoCase(name, "HKCR") || EqualsNoCase(name, "HKEY_CLASSES_ROOT"))
            return ScriptRoot::Tree::Classes;
        if (EqualsNoCase(name, "HKCU") || EqualsNoCase(name, "HKEY_CURRENT_USER"))
            return ScriptRoot::Tree::CurrentUser;
        if (EqualsNoCase(name, "HKLM") || EqualsNoCase(name, "HKEY_LOCAL_MACHINE"))
            return ScriptRoot::Tree::LocalMachine;
        throw ScriptError("unknown root key");
    }

    void Advance() { token_ = lexer_.Next(); }

    void Expect(Token::Kind kind) {
        if (token_.kind != kind)
            throw ScriptError("unexpected token");
        Advance();
    }

    // A key or value name, bare or quoted, with its variables replaced.
    std::string Name(bool keyName) {
        if (token_.kind != Token::Name && token_.kind != Token::Text)
            throw ScriptError("a name was expected");
        // The check below sees the substituted text, so a variable holding a path with backslashes
        // is refused in a key name but allowed in a value or a value name.
        std::string name = Substitute(token_.text);
        Advance();
        if (keyName && (name.empty() || name.find('\\') != std::string::npos))
            throw ScriptError("a key name is empty or holds a backslash");
        return name;
    }

    // Reads "= type 'text'". The text must be quoted for numbers too, as in d '0x10'.
    Value TypedValue() {
        Expect(Token::Equals);
        if (token_.kind != Token::Name)
            throw ScriptError("a value type was expected");
        std::string type = token_.text;
        Advance();
        if (token_.kind != Token::Text)
            throw ScriptError("a quoted value was expected");
        std::string text = Substitute(token_.text);
        Advance();
        if (EqualsNoCase(type, "s"))
            return Value::String(text);
        if (EqualsNoCase(type, "d"))
            return Value::Dword(Number(text));
        throw ScriptError("unknown value type");
    }

    static std::uint32_t Number(std::string_view text) {
        int base = 10;
        // The prefix counts only with something after it: "0x10" is 16, while a bare "0x" is read
        // as decimal and fails at the x.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        if (text.empty())
            throw ScriptError("empty number");
        std::uint64_t v = 0;
        for (char c : text) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                throw ScriptError("bad number");
            v = v * base + d;
            // Checked after each digit while v is 64 bits wide, so v is at most 0xFFFFFFFF before
            // the next step and cannot wrap: "4294967295" passes and "4294967296" throws.
            if (v > 0xFFFFFFFFu)
                throw ScriptError("number out of range");
        }
        return static_cast<std::uint32_t>(v);
    }

    ScriptKey Key(int depth) {
        if (depth > kMaxDepth)
            throw ScriptError("keys nested too deep");
        ScriptKey key;
        // Only bare words are modifiers, so a key that is really called Delete has to be quoted in
        // the script.
        if (token_.kind == Token::Name) {
            if (EqualsNoCase(token_.text, "NoRemove"))
                key.mode = ScriptKey::Mode::NoRemove;
            else if (EqualsNoCase(token_.text, "ForceRemove"))
                key.mode = ScriptKey::Mode::ForceRemove;
            else if (EqualsNoCase(token_.text, "Delete"))
                key.mode = ScriptKey::Mode::Delete;
            if (key.mode != ScriptKey::Mode::Plain)
                Advance();
        }
        key.name = Name(true);
        // The value comes before the block, and both are optional: a name alone is a complete key.
        if (token_.kind == Token::Equals)
            key.value = TypedValue();
        if (token_.kind == Token::Open) {
            Advance();
            while (token_.kind != Token::Close) {
                if (token_.kind == Token::End)
                    throw ScriptError("unterminated key");
                // As with the modifiers, a quoted 'val' is an ordinary subkey name.
                if (token_.kind == Token::Name && EqualsNoCase(token_.text, "val")) {
                    Advance();
                    // Read in its own statement because the order in which call arguments are
                    // evaluated is unspecified, and the name must be consumed before TypedValue
                    // runs.
                    std::string name = Name(false);
                    key.values.emplace_back(std::move(name), TypedValue());
                } else {
                    key.keys.push_back(Key(depth + 1));
                }
            }
            Advance();
        }
        return key;
    }

    std::string Substitute(const std::string& text) const {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out += text[i];
                continue;
            }
            // Pairs each percent sign with the next one. An empty name between them is the escape:
            // "100%%" gives "100%".
            std::size_t e = text.find('%', i + 1);
            if (e == std::string::npos)
                throw ScriptError("unterminated variable");
            std::string name = text.substr(i + 1, e - i - 1);
            if (name.empty()) {
                out += '%';
            } else {
                auto it = variables_.find(name);
                if (it == variables_.end())
                    throw ScriptError("unknown variable");
                // The inserted text is not scanned again, so percent signs in a variable's value
                // stay as they are.
                out += it->second;
            }
            // Continues after the closing percent sign, once the loop has added one.
            i = e;
        }
        return out;
    }

    Lexer lexer_;
    // Held by reference, so the map must outlive the parser; ParseScript uses the parser within a
    // single call.
    const std::map<std::string, std::string>& variables_;
    Token token_;
};

} // namespace

std::vector<ScriptRoot> ParseScript(std::string_view text,
                                    const std::map<std::string, std::string>& variables) {
    return Parser(text, variables).Script();
}

} // namespace comlite

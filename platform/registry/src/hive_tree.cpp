#include "hive_tree.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/ini/ini_document.h"

namespace platform::registry::detail {
namespace {

constexpr std::string_view kHeader = "tarvine-registry 1";

std::string quote(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text at the start of `s` and moves past it.
bool unquote(std::string_view& s, std::string& out) {
    out.clear();
    if (s.empty() || s.front() != '"')
        return false;
    std::size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        if (s[i] != '\\') {
            out += s[i++];
            continue;
        }
        if (i + 1 >= s.size())
            return false;
        char e = s[i + 1];
        if (e == '\\' || e == '"') {
            out += e;
            i += 2;
        } else if (e == 'x' && i + 3 < s.size()) {
            unsigned v = 0;
            auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 4, v, 16);
            if (ec != std::errc() || p != s.data() + i + 4)
                return false;
            out += char(v);
            i += 4;
        } else {
            return false;
        }
    }
    if (i >= s.size())
        return false;
    s.remove_prefix(i + 1);
    return true;
}

bool skipSpace(std::string_view& s) {
    if (s.empty() || s.front() != ' ')
        return false;
    s.remove_prefix(1);
    return true;
}

void write(const Key& key, const std::string& path, std::string& out) {
    if (!path.empty())
        out += "key " + quote(path) + "\n";
    for (const auto& [name, v] : key.values)
        out += "value " + quote(name) + " " + std::to_string(v.type) + " " + quote(v.data) + "\n";
    for (const auto& child : key.children)
        write(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}

} // namespace

Key* Key::child(std::string_view childName) const {
    for (const auto& c : children) {
        if (EqualsNoCase(c->name, childName))
            return c.get();
    }
    return nullptr;
}

Key& Key::addChild(std::string_view childName) {
    if (Key* existing = child(childName))
        return *existing;
    children.push_back(std::make_unique<Key>());
    children.back()->name = std::string(childName);
    return *children.back();
}

bool Key::removeChild(std::string_view childName) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return EqualsNoCase(c->name, childName); });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

const Value* Key::value(std::string_view valueName) const {
    for (const auto& [name, v] : values) {
        if (EqualsNoCase(name, valueName))
            return &v;
    }
    return nullptr;
}

void Key::setValue(std::string_view valueName, const Value& v) {
    for (auto& [name, existing] : values) {
        if (EqualsNoCase(name, valueName)) {
            existing = v;
            return;
        }
    }
    values.emplace_back(std::string(valueName), v);
}

bool Key::removeValue(std::string_view valueName) {
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const auto& e) { return EqualsNoCase(e.first, valueName); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        auto sep = path.find('\\');
        auto part = path.substr(0, sep);
        if (!part.empty())
            parts.emplace_back(part);
        path.remove_prefix(sep == std::string_view::npos ? path.size() : sep + 1);
    }
    return parts;
}

const Key* Find(const Key& root, const std::vector<std::string>& parts) {
    const Key* k = &root;
    for (const auto& p : parts) {
        k = k->child(p);
        if (!k)
            return nullptr;
    }
    return k;
}

Key* Find(Key& root, const std::vector<std::string>& parts) {
    return const_cast<Key*>(Find(static_cast<const Key&>(root), parts));
}

std::string SerializeHive(const Key& root) {
    std::string out(kHeader);
    out += "\n";
    write(root, "", out);
    return out;
}

bool ParseHive(std::string_view text, Key& root) {
    root = Key{};
    Key* current = &root;
    bool first = true;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        std::string a, b;
        if (line.substr(0, 4) == "key ") {
            line.remove_prefix(4);
            if (!unquote(line, a) || !line.empty())
                return false;
            current = &root;
            for (const auto& part : SplitPath(a))
                current = &current->addChild(part);
        } else if (line.substr(0, 6) == "value ") {
            line.remove_prefix(6);
            if (!unquote(line, a) || !skipSpace(line))
                return false;
            DWORD type = 0;
            auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), type);
            if (ec != std::errc())
                return false;
            line.remove_prefix(std::size_t(p - line.data()));
            if (!skipSpace(line) || !unquote(line, b) || !line.empty())
                return false;
            current->setValue(a, Value{type, b});
        } else {
            return false;
        }
    }
    return !first;
}

} // namespace platform::registry::detail

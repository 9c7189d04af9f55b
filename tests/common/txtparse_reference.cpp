#include "tests/common/txtparse_reference.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace tpref {

namespace {
bool KeyMatches(const char *line, const char *key, int n) {
    if (!StrNEqualNoCase(line, key, n)) return false;
    char c = line[n];
    return c == ' ' || c == '\t' || c == '\r' || c == '=';
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The characters of a line before its first blank or '='.
size_t KeyEnd(const std::string &line) {
    size_t n = line.find_first_of(" \t\r=");
    return n == std::string::npos ? line.size() : n;
}
} // namespace

int SearchKey(TxtParse *h, int from, const char *key) {
    if (!h || !key || from < 0) return -1;
    int n = (int)strlen(key);
    for (int i = from; i < h->lineCount && h->lines[i][0] != '['; ++i)
        if (KeyMatches(h->lines[i], key, n)) return i;
    return -1;
}

std::string EditKeys(const std::string &text, std::mt19937 &rng) {
    std::vector<std::string> lines = SplitLines(text);
    auto pick = [&rng](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    for (int edits = 1 + (int)pick(4); edits > 0 && !lines.empty(); --edits) {
        size_t at = pick(lines.size());
        std::string &line = lines[at];
        size_t keyEnd = KeyEnd(line);
        size_t eq = line.find('=');
        switch (pick(13)) {
        case 0: // the key in another case
            for (size_t i = 0; i < keyEnd; ++i)
                line[i] = (char)(pick(2) ? toupper((unsigned char)line[i]) : tolower((unsigned char)line[i]));
            break;
        case 1: { // the line again, further down the group or right after it
            std::string copy = line;
            lines.insert(lines.begin() + (long)(at + 1 + pick(3) % (lines.size() - at)), copy);
            break;
        }
        case 2: // the key again with another value
            if (eq != std::string::npos)
                lines.insert(lines.begin() + (long)at + 1,
                             line.substr(0, eq + 1) + (pick(2) ? " 0" : " 1 +"));
            break;
        case 3: { // blanks around '='
            const char *forms[] = {"=", " = ", "\t=\t", "   =", "=   ", " \t = "};
            if (eq != std::string::npos) {
                size_t a = eq, b = eq + 1;
                while (a > 0 && (line[a - 1] == ' ' || line[a - 1] == '\t'))
                    --a;
                while (b < line.size() && (line[b] == ' ' || line[b] == '\t'))
                    ++b;
                line.replace(a, b - a, forms[pick(6)]);
            }
            break;
        }
        case 4: // the key alone, or the key and a value without '='
            lines.insert(lines.begin() + (long)at, line.substr(0, keyEnd) + (pick(2) ? "" : " 7"));
            break;
        case 5: // a line beginning with '='
            lines.insert(lines.begin() + (long)at, pick(2) ? "= 5" : "=");
            break;
        case 6: // a stray line beginning with '[' ends the group for lookups
            lines.insert(lines.begin() + (long)at, pick(2) ? "[" : "[stray");
            break;
        case 7: // a header dropped: its lines join the group before
            for (size_t i = at; i < lines.size(); ++i)
                if (!lines[i].empty() && lines[i][0] == '[') {
                    lines.erase(lines.begin() + (long)i);
                    break;
                }
            break;
        case 8: // the key cut short or made longer
            if (keyEnd > 1)
                line.erase(keyEnd - 1, 1);
            else
                line.insert(keyEnd, "x");
            break;
        case 9: // a blank inside the key
            if (keyEnd > 2) line.insert(1 + pick(keyEnd - 1), pick(2) ? " " : "\t");
            break;
        case 10: // a carriage return before '='
            if (eq != std::string::npos) line.insert(eq, "\r");
            break;
        case 11: // a comment: after the value, or before the key
            line = pick(2) ? line + " ; note = 1" : ";" + line;
            break;
        default: // the key with an '=' in it
            if (keyEnd > 0) line.insert(keyEnd, "=k");
            break;
        }
    }
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

} // namespace tpref

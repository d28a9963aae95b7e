/*
 * Turns INI text into an IniDocument, expands "%%" and "%(name)s" references when a value is read,
 * checks and stores new options, and writes the document back out. parse walks the lines once. It
 * tracks the current section and the last option, so that deeper-indented lines continue that
 * option. A repeated section or option, or text before any header, throws at once; lines of no
 * known form are gathered and reported together at the end. value looks in the section and then in
 * DEFAULT, and expands through interpolate, where append caps the length and a counter caps the
 * references. set refuses what parse could not read back after serialise.
 */
#include "tlibrary/ini_document.h"

#include "tlibrary/ini_file.h"

namespace tlibrary {

// Compared with exact case, in parse and in set alike.
const QString IniDocument::kDefaultSection = QStringLiteral("DEFAULT");

namespace {

// The value being read is depth 1, so a chain of references more than ten values deep fails.
constexpr int kMaxInterpolationDepth = 10;

// Unicode white space, plus the ASCII separators 0x1C-0x1F.
bool isBlank(QChar c) {
    return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f);
}

// Trims blanks at both ends; an all-blank string comes back empty because end stops at begin.
QString stripped(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// A blank-only line gives 0, but parse never asks for one, since it skips empty content first.
qsizetype indentOf(const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i)
        if (!isBlank(line[i]))
            return i;
    return 0;
}

// CR LF counts as one break, and a lone CR or LF as one each. A final break adds no empty line:
// "a\r\nb\n" gives ["a","b"], while "a\n\nb" gives ["a","","b"].
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Checked on stripped text, so an indented "#" is a comment too; a "#" later in a line stays part
// of the value.
bool isComment(const QString& strippedLine) {
    return strippedLine.startsWith(u'#') || strippedLine.startsWith(u';');
}

// "[" name "]": the name runs to the next "]" and is at least one character.
std::optional<QString> headerName(const QString& strippedLine) {
    if (!strippedLine.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = strippedLine.indexOf(u']', 1);
    if (close < 2)
        return std::nullopt;
    return strippedLine.mid(1, close - 1);
}

struct OptionLine {
    QString name;  // lower case, may be empty
    QString value;
};

// name, "=" or ":" (whichever comes first), value.
std::optional<OptionLine> optionLine(const QString& strippedLine) {
    qsizetype delimiter = -1;
    for (qsizetype i = 0; i < strippedLine.size(); ++i) {
        if (strippedLine[i] == u'=' || strippedLine[i] == u':') {
            delimiter = i;
            break;
        }
    }
    if (delimiter < 0)
        return std::nullopt;
    return OptionLine{stripped(strippedLine.left(delimiter)).toLower(), stripped(strippedLine.mid(delimiter + 1))};
}

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

[[noreturn]] void fail(const QString& message) {
    throw IniError(message.toStdString());
}

// An option name is only written when the reader would take the written line
// back as that same option; anything else would corrupt the file.
bool readsBackAsOption(const QString& lowerName) {
    if (lowerName.isEmpty() || lowerName.contains(u'\n') || lowerName.contains(u'\r'))
        return false;
    const QString line = lowerName + QStringLiteral(" = x");
    if (stripped(line) != line || isComment(line) || headerName(line))
        return false;
    const auto parsed = optionLine(line);
    return parsed && parsed->name == lowerName;
}

// Every "%" must start "%%" or a complete "%(name)s".
qsizetype strayPercent(const QString& value) {
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == u'%') {
            i += 2;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == u'(') {
            const qsizetype close = value.indexOf(u')', i + 2);
            if (close > i + 2 && close + 1 < value.size() && value[close + 1] == u's') {
                i = close + 2;
                continue;
            }
        }
        return i;
    }
    return -1;
}

}  // namespace

// index maps each lower-case name to its position in options and is kept in step by set. The
// pointer returned is into options, so a later append can invalidate it.
const IniDocument::Option* IniDocument::Section::find(const QString& lowerName) const {
    const auto it = index.constFind(lowerName);
    return it == index.constEnd() ? nullptr : &options[*it];
}

// A known name keeps its place and only the value changes; a new one goes last, so options stay in
// first-written order.
void IniDocument::Section::set(const QString& lowerName, const QString& value) {
    const auto it = index.constFind(lowerName);
    if (it != index.constEnd()) {
        options[*it].value = value;
        return;
    }
    index.insert(lowerName, options.size());
    options.push_back(Option{lowerName, value});
}

IniDocument IniDocument::parse(const QString& text, const QString& fileLabel) {
    IniDocument doc;
    doc.fileLabel_ = fileLabel;

    // The section being filled: none yet, DEFAULT, or an index into sections_.
    constexpr long kNoSection = -2;
    constexpr long kDefaults = -1;
    long current = kNoSection;
    // Remembers each header's line, so the message for a repeated section can name both lines.
    QHash<QString, int> sectionFirstLine;

    // The option that continuation lines extend, and the empty lines seen since
    // its last part (they count only when more continuation follows).
    Option* option = nullptr;
    int pendingEmptyLines = 0;
    // The indent of the last line that was not a continuation; a following line continues the
    // option only when it is indented deeper than this.
    qsizetype indentLevel = 0;
    QStringList badLines;

    // Used only after the kNoSection check below has passed.
    auto sectionAt = [&doc](long which) -> Section& { return which == kDefaults ? doc.defaults_ : doc.sections_[which]; };

    const QStringList lines = splitLines(text);
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        const QString& line = lines[n];
        const QString content = stripped(line);
        // A comment line neither ends the open option nor counts as an empty line.
        if (isComment(content))
            continue;
        if (content.isEmpty()) {
            if (option)
                ++pendingEmptyLines;
            continue;
        }
        const qsizetype indent = indentOf(line);
        if (option && indent > indentLevel) {
            // "a = 1", an empty line, then "  2" gives "1\n\n2": one pending empty line adds two
            // newlines. Content that looks like a header is appended as text here too.
            option->value += QString(pendingEmptyLines + 1, u'\n') + content;
            pendingEmptyLines = 0;
            continue;
        }
        // Any line that is not a continuation sets the reference indent, even one that turns out
        // to be bad.
        indentLevel = indent;

        if (const auto name = headerName(content)) {
            // DEFAULT may appear again and resumes filling defaults_; every other name may head
            // one section only, with exact case.
            if (*name == kDefaultSection) {
                current = kDefaults;
            } else if (doc.sectionIndex_.contains(*name)) {
                fail(QStringLiteral("%1: line %2: section %3 appears a second time (first at line %4)")
                         .arg(fileLabel, QString::number(lineNo), quoted(*name),
                              QString::number(sectionFirstLine.value(*name))));
            } else {
                current = static_cast<long>(doc.sections_.size());
                doc.sectionIndex_.insert(*name, doc.sections_.size());
                doc.sections_.push_back(Section{*name, {}, {}});
                sectionFirstLine.insert(*name, lineNo);
            }
            // A header ends the continuation, so an indented line after it is parsed on its own.
            option = nullptr;
            pendingEmptyLines = 0;
            continue;
        }
        if (current == kNoSection) {
            fail(QStringLiteral("%1: line %2: text before the first section header: %3")
                     .arg(fileLabel, QString::number(lineNo), quoted(content)));
        }
        const auto parsed = optionLine(content);
        if (!parsed) {
            // Parsing goes on, so that a single error can list every such line.
            badLines.append(QStringLiteral("line %1 %2").arg(QString::number(lineNo), quoted(content)));
            continue;
        }
        if (parsed->name.isEmpty()) {
            badLines.append(
                QStringLiteral("line %1 (empty option name) %2").arg(QString::number(lineNo), quoted(content)));
            // Without this, indented lines after the bad line would extend the previous option.
            option = nullptr;
            continue;
        }
        Section& section = sectionAt(current);
        // Only this section is searched, so an option that also exists in DEFAULT is allowed.
        if (section.find(parsed->name)) {
            fail(QStringLiteral("%1: line %2: option %3 appears a second time in section %4")
                     .arg(fileLabel, QString::number(lineNo), quoted(parsed->name), quoted(section.name)));
        }
        section.set(parsed->name, parsed->value);
        // find ruled out a replacement, so set just appended and back() is the new option. The
        // pointer stays valid until the next append to this section, and that append also resets
        // option.
        option = &section.options.back();
        pendingEmptyLines = 0;
    }

    if (!badLines.isEmpty())
        fail(QStringLiteral("%1: lines of no known form: %2").arg(fileLabel, badLines.join(QStringLiteral("; "))));
    return doc;
}

// Exact-case lookup. DEFAULT is not in sectionIndex_, so hasSection("DEFAULT") is false and
// rawValue with section DEFAULT finds nothing.
const IniDocument::Section* IniDocument::findSection(const QString& name) const {
    const auto it = sectionIndex_.constFind(name);
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

IniDocument::Section* IniDocument::findSection(const QString& name) {
    const auto it = sectionIndex_.constFind(name);
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[*it];
}

bool IniDocument::hasSection(const QString& name) const {
    return findSection(name) != nullptr;
}

std::optional<QString> IniDocument::rawValue(const QString& section, const QString& option) const {
    const Section* sec = findSection(section);
    if (!sec)
        return std::nullopt;
    // Stored names are lower case, so any spelling of the option matches.
    const QString name = option.toLower();
    if (const Option* found = sec->find(name))
        return found->value;
    if (const Option* found = defaults_.find(name))
        return found->value;
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& option) const {
    const auto raw = rawValue(section, option);
    if (!raw)
        return raw;
    Expansion expansion{section, option.toLower(), {}, 0};
    // The section exists because rawValue found it. References resolve in that section and then
    // DEFAULT, even when the raw value came from DEFAULT.
    if (raw->contains(u'%'))
        interpolate(*findSection(section), expansion.option, *raw, 1, expansion);
    else
        append(expansion, *raw);
    return std::move(expansion.out);
}

void IniDocument::append(Expansion& expansion, QStringView text) const {
    // Checked before appending, so out never grows past kMaxValueLength.
    if (expansion.out.size() + text.size() > kMaxValueLength)
        fail(QStringLiteral("%1: section %2, option %3: the value expands to more than %4 characters")
                 .arg(fileLabel_, quoted(expansion.section), quoted(expansion.option),
                      QString::number(kMaxValueLength)));
    expansion.out += text;
}

// Appends literal text and expanded references to expansion.out. References are counted over the
// whole expansion, not per level. With a = %(b)s and b = %(a)s, the calls alternate until depth 11
// fails.
void IniDocument::interpolate(const Section& section, const QString& option, const QString& raw, int depth,
                              Expansion& expansion) const {
    const auto where = [&] {
        return QStringLiteral("%1: section %2, option %3").arg(fileLabel_, quoted(section.name), quoted(option));
    };
    if (depth > kMaxInterpolationDepth)
        fail(QStringLiteral("%1: \"%(name)s\" references nest deeper than %2 levels")
                 .arg(where(), QString::number(kMaxInterpolationDepth)));

    qsizetype pos = 0;
    while (pos < raw.size()) {
        const qsizetype p = raw.indexOf(u'%', pos);
        if (p < 0) {
            append(expansion, QStringView(raw).mid(pos));
            return;
        }
        append(expansion, QStringView(raw).mid(pos, p - pos));
        // A null QChar when "%" ends the text; that case reaches the last fail.
        const QChar next = p + 1 < raw.size() ? raw[p + 1] : QChar();
        if (next == u'%') {
            append(expansion, u"%");
            pos = p + 2;
            continue;
        }
        if (next == u'(') {
            const qsizetype close = raw.indexOf(u')', p + 2);
            if (close <= p + 2 || close + 1 >= raw.size() || raw[close + 1] != u's')
                fail(QStringLiteral("%1: bad reference %2").arg(where(), quoted(raw.mid(p))));
            const QString name = raw.mid(p + 2, close - p - 2).toLower();
            pos = close + 2;
            if (++expansion.references > kMaxReferences)
                fail(QStringLiteral("%1: section %2, option %3: the value needs more than %4 references to expand")
                         .arg(fileLabel_, quoted(expansion.section), quoted(expansion.option),
                              QString::number(kMaxReferences)));
            // Always the section originally read, never the one the referring value came from.
            const Option* target = section.find(name);
            if (!target)
                target = defaults_.find(name);
            if (!target)
                fail(QStringLiteral("%1: references option %2, which does not exist").arg(where(), quoted(name)));
            if (target->value.contains(u'%'))
                interpolate(section, name, target->value, depth + 1, expansion);
            else
                append(expansion, target->value);
            continue;
        }
        fail(QStringLiteral("%1: \"%\" must be followed by \"%\" or \"(name)s\", found %2").arg(where(), quoted(raw.mid(p))));
    }
}

void IniDocument::set(const QString& section, const QString& option, const QString& value) {
    // set creates no section; any name other than empty or DEFAULT must already have been parsed.
    Section* target = (section.isEmpty() || section == kDefaultSection) ? &defaults_ : findSection(section);
    if (!target)
        fail(QStringLiteral("%1: no section %2").arg(fileLabel_, quoted(section)));
    const QString name = option.toLower();
    if (!readsBackAsOption(name))
        fail(QStringLiteral("%1: %2 cannot be written as an option name").arg(fileLabel_, quoted(option)));
    QString normalised = value;
    // Only LF remains, because serialise writes each LF as a line break followed by a tab.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const qsizetype stray = strayPercent(normalised);
    if (stray >= 0) {
        fail(QStringLiteral("%1: value %2 has a \"%\" at position %3 that is neither \"%%\" nor \"%(name)s\"")
                 .arg(fileLabel_, quoted(value), QString::number(stray)));
    }
    target->set(name, normalised);
}

// "1\n\n2" under option a becomes "a = 1", then a line holding only a tab, then a tab and "2".
// parse strips the middle line to empty, counts it, and restores both newlines, because each
// continuation is indented deeper than the option. parse keeps no comments, so none are written
// back.
QString IniDocument::serialise() const {
    static const QString kLineEnd = QStringLiteral("\r\n");
    QString out;
    auto writeSection = [&out](const Section& section) {
        out += QLatin1Char('[') + section.name + QLatin1Char(']') + kLineEnd;
        for (const Option& option : section.options) {
            QString value = option.value;
            value.replace(u'\n', kLineEnd + QLatin1Char('\t'));
            out += option.name + QStringLiteral(" = ") + value + kLineEnd;
        }
        out += kLineEnd;
    };
    if (!defaults_.options.empty())
        writeSection(defaults_);
    for (const Section& section : sections_)
        writeSection(section);
    return out;
}

}  // namespace tlibrary

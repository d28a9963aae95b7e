#pragma once
// The parsed content of an INI file: the DEFAULT options and the sections in
// the order they first appeared, each holding its options with raw values.
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tlibrary {

class IniDocument {
public:
    static const QString kDefaultSection;

    // Parses decoded file text (lines may end in CR LF, LF or CR). `fileLabel`
    // names the file in error messages. Throws IniError.
    static IniDocument parse(const QString& text, const QString& fileLabel);

    bool hasSection(const QString& name) const;

    // The raw value of `option` (any case) in `section` or in DEFAULT;
    // nothing when the section or the option is absent.
    std::optional<QString> rawValue(const QString& section, const QString& option) const;

    // A value, once expanded, holds at most this many characters, and its
    // expansion substitutes at most kMaxReferences references: a few hundred
    // bytes of references to references would otherwise expand to gigabytes.
    static constexpr qsizetype kMaxValueLength = 1024 * 1024;
    static constexpr long kMaxReferences = 100000;

    // The value with "%%" and "%(name)s" expanded. Throws IniError.
    std::optional<QString> value(const QString& section, const QString& option) const;

    // Sets an option; an empty section name or "DEFAULT" means DEFAULT.
    // Throws IniError for a missing section, an option name that would not
    // read back as itself, or a value with a stray "%".
    void set(const QString& section, const QString& option, const QString& value);

    // The whole document, DEFAULT first when it holds options, CR LF line ends.
    QString serialise() const;

private:
    struct Option {
        QString name;  // lower case
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Option> options;
        QHash<QString, std::size_t> index;

        const Option* find(const QString& lowerName) const;
        void set(const QString& lowerName, const QString& value);
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    // One value being expanded: its text so far and what it has cost.
    struct Expansion {
        QString section;  // the value read, for messages
        QString option;
        QString out;
        long references = 0;
    };
    void interpolate(const Section& section, const QString& option, const QString& raw, int depth,
                     Expansion& expansion) const;
    void append(Expansion& expansion, QStringView text) const;

    QString fileLabel_;
    Section defaults_{kDefaultSection, {}, {}};
    std::vector<Section> sections_;
    QHash<QString, std::size_t> sectionIndex_;
};

}  // namespace tlibrary

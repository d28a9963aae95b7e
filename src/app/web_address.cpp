/*
 * Checks a text in stages. White space and control characters are refused first. A listed scheme
 * must come before "://". The authority ends at the first "/", "?" or "#". User information is
 * stripped up to the last "@". A port is split off after the last colon outside the IPv6 brackets,
 * and the rest is judged as a host. Only the authority is parsed.
 */
#include "app/web_address.h"

#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>

namespace {

const QStringList kSchemes = {"http", "https", "ftp",  "ftps", "sftp", "ssh",
                              "telnet", "irc", "git", "rtsp", "rtmp", "rtmps"};

// Every character above 0x7f counts, so Unicode domain names pass as they are.
bool isLetterOrDigit(QChar c) { return c.isLetterOrNumber() || c.unicode() > 0x7f; }

// One label of a domain name: letters, digits and inner hyphens, 1 to 63 long.
bool isDomainLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
    for (QChar c : label)
        if (!isLetterOrDigit(c) && c != QLatin1Char('-')) return false;
    return true;
}

bool isTopLevelLabel(const QString& label) {
    // An "xn--" label needs only one character after the prefix; the rest of it is not checked.
    if (label.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive)) return label.size() > 4;
    if (label.size() < 2) return false;
    for (QChar c : label)
        if (!c.isLetter()) return false;
    return true;
}

bool isIPv4(const QString& host) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(host);
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

bool isHost(const QString& host) {
    if (host.startsWith(QLatin1Char('['))) {
        if (!host.endsWith(QLatin1Char(']'))) return false;
        // inet_pton takes only a plain IPv6 text, so a zone such as "%eth0" fails, and so does a
        // non-Latin character turned into "?".
        const QByteArray inner = host.mid(1, host.size() - 2).toLatin1();
        in6_addr address{};
        return inet_pton(AF_INET6, inner.constData(), &address) == 1;
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (isIPv4(host)) return true;
    QString name = host;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);  // the root's dot
    const QStringList labels = name.split(QLatin1Char('.'));
    // "example.com." becomes "example.com" with two labels, while a single label such as
    // "intranet" is refused.
    if (labels.size() < 2 || name.size() > 253) return false;
    for (const QString& label : labels)
        if (!isDomainLabel(label)) return false;
    return isTopLevelLabel(labels.last());
}

bool isPort(const QString& port) {
    if (port.isEmpty() || port.size() > 5) return false;
    for (QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // Five digits can still exceed the range: "65536" fails only here, while "0" passes.
    return port.toInt() <= 65535;
}

bool isUserInfo(const QString& info) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9\\-._~%!$&'()*+,;=:]*$"));
    return allowed.match(info).hasMatch();
}

}  // namespace

bool isWebAddress(const QString& _text) {
    for (QChar c : _text)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;

    const int schemeEnd = _text.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0 || !kSchemes.contains(_text.left(schemeEnd).toLower())) return false;

    const QString rest = _text.mid(schemeEnd + 3);
    int authorityEnd = rest.size();
    // The earliest of the three stops wins, so for "host?x/y" the authority is "host".
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = rest.indexOf(stop);
        if (at >= 0 && at < authorityEnd) authorityEnd = at;
    }
    QString authority = rest.left(authorityEnd);

    // As isUserInfo allows no "@", any earlier "@" makes the check fail, and the host never holds
    // one.
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (!isUserInfo(authority.left(at))) return false;
        authority = authority.mid(at + 1);
    }

    QString host = authority;
    // A port follows the last ":" outside the brackets of an IPv6 address.
    const int colon = authority.lastIndexOf(QLatin1Char(':'));
    // For "[::1]:8080" the colon comes after "]", so 8080 is the port. For "[::1]" it lies inside
    // the brackets, so there is no port. "host:" gives an empty port, which fails.
    if (colon >= 0 && colon > authority.lastIndexOf(QLatin1Char(']'))) {
        if (!isPort(authority.mid(colon + 1))) return false;
        host = authority.left(colon);
    }
    return isHost(host);
}

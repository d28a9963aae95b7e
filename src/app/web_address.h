#pragma once
// Whether a text is a well-formed web address: one of the schemes http,
// https, ftp, ftps, sftp, ssh, telnet, irc, git, rtsp, rtmp and rtmps
// (any case), "://", optional user and password, a host (a dotted domain
// name with a top-level label of letters, "localhost", an IPv4 address or a
// bracketed IPv6 address), an optional port up to 65535, then optionally a
// path, query or fragment without white space. Local paths never qualify.
#include <QString>

bool isWebAddress(const QString& _text);

// The web-address test of the single tab's source.
#include <gtest/gtest.h>

#include "app/web_address.h"

TEST(WebAddress, AcceptsWellFormedAddressesOfTheListedSchemes) {
    for (const char* text :
         {"http://example.com", "https://example.com/a/b.png?x=1&y=%20#frag", "HTTPS://Example.COM:8443/",
          "ftp://user:secret@files.example.org/pub/pic.jpg", "ftps://a.b.example.net", "sftp://host.example.io/x",
          "ssh://git.example.com", "telnet://bbs.example.com:23", "irc://irc.example.net/channel",
          "git://example.com/repo.git", "rtsp://cam.example.com/live", "rtmp://media.example.com/app",
          "rtmps://media.example.com/app", "http://127.0.0.1:8000/api/", "http://localhost/pic.png",
          "http://[::1]:8080/pic.png", "http://[2001:db8::7]/", "http://xn--fsqu00a.xn--0zwm56d/",
          "http://例子.测试/图.png", "http://example.com.", "http://example.com:65535/"})
        EXPECT_TRUE(isWebAddress(text)) << text;
}

TEST(WebAddress, RefusesLocalPathsOtherSchemesAndMalformedHosts) {
    for (const char* text :
         {"", "/home/me/pic.png", "C:/pics/a.png", "C:\\pics\\a.png", "file:///home/me/pic.png",
          "mailto:me@example.com", "data://example.com/x", "example.com/pic.png", "http:/example.com",
          "http://", "http:///pic.png", "http://example", "http://example.c", "http://exa mple.com/",
          "http://example.com/a b.png", " http://example.com", "http://-bad.example.com", "http://bad-.example.com",
          "http://ex..ample.com", "http://256.1.1.1/", "http://1.2.3/", "http://example.com:65536/",
          "http://example.com:99999/", "http://example.com:port/", "http://[::g]/", "http://[::1/",
          "http://user name@example.com/", "http://example.com\t/", "http://example.123/"})
        EXPECT_FALSE(isWebAddress(text)) << text;
}

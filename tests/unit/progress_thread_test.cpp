#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "tlibrary/threads.h"

using tlibrary::ProgressThread;

namespace {

// One emission of the ticker: a value, or a text.
struct Emission {
    bool isValue;
    int value;
    QString text;
    bool operator==(const Emission& o) const { return isValue == o.isValue && value == o.value && text == o.text; }
};
void PrintTo(const Emission& e, std::ostream* os) {
    if (e.isValue) *os << "value " << e.value;
    else *os << "text \"" << e.text.toStdString() << '"';
}
Emission V(int v) { return {true, v, {}}; }
Emission T(const QString& t) { return {false, 0, t}; }

// Runs a ticker on a fake clock that advances half a second per sleep; `onSleep`
// sees the number of ticks so far and may stop the ticker or change its hint.
std::vector<Emission> runTicker(ProgressThread& ticker, const std::function<void(int ticks)>& onSleep,
                                double firstStep = 0.5) {
    std::vector<Emission> seen;  // written by the ticker thread only, read after wait()
    QObject::connect(&ticker, &ProgressThread::progress_signal, [&](int v) { seen.push_back(V(v)); });
    QObject::connect(&ticker, &ProgressThread::time_signal, [&](const QString& t) { seen.push_back(T(t)); });
    double now = 1000.0;
    int ticks = 0;
    ticker.setClock({[&] { return now; },
                     [&] {
                         ++ticks;
                         now += ticks == 1 ? firstStep : 0.5;
                         onSleep(ticks);
                         if (ticks > 1000) ticker.stop();  // a broken ticker must not run for ever
                     }});
    ticker.start();
    EXPECT_TRUE(ticker.wait(60000));
    return seen;
}

}  // namespace

TEST(ProgressThread, StoppedBeforeStartEmitsOneTickThenFifty) {
    ProgressThread ticker;  // real clock: the last tick comes before any sleep
    EXPECT_EQ(ticker.langSecond, QStringLiteral("秒"));
    std::vector<Emission> seen;
    QObject::connect(&ticker, &ProgressThread::progress_signal, [&](int v) { seen.push_back(V(v)); });
    QObject::connect(&ticker, &ProgressThread::time_signal, [&](const QString& t) { seen.push_back(T(t)); });
    ticker.stop();
    ticker.start();
    ASSERT_TRUE(ticker.wait(60000));
    EXPECT_EQ(seen, (std::vector<Emission>{V(1), T(QStringLiteral("00:00:00 秒   ")), V(50)}));
}

TEST(ProgressThread, StopDuringTheSleepAfterSeventeen) {
    ProgressThread ticker("s");
    const auto seen = runTicker(ticker, [&](int ticks) {
        if (ticks == 17) ticker.stop();
    });
    ASSERT_EQ(seen.size(), 18u * 2 + 1);
    EXPECT_EQ(seen[0], V(1));
    EXPECT_EQ(seen[1], T("00:00:00 s   "));
    EXPECT_EQ(seen[32], V(17));
    EXPECT_EQ(seen[33], T("00:00:08 s   "));
    EXPECT_EQ(seen[34], V(18));
    EXPECT_EQ(seen[35], T("00:00:08 s   "));
    EXPECT_EQ(seen[36], V(50));
}

TEST(ProgressThread, ValuesCycleOneToFifty) {
    ProgressThread ticker("s");
    const auto seen = runTicker(ticker, [&](int ticks) {
        if (ticks == 101) ticker.stop();
    });
    std::vector<int> values;
    for (const auto& e : seen)
        if (e.isValue) values.push_back(e.value);
    ASSERT_EQ(values.size(), 103u);  // 102 ticks and the final 50
    for (std::size_t i = 0; i < 102; ++i) EXPECT_EQ(values[i], static_cast<int>(i % 50) + 1) << "tick " << i + 1;
    EXPECT_EQ(values[50], 1);  // the 51st tick starts again
    EXPECT_EQ(values.back(), 50);
}

TEST(ProgressThread, HoursAreNotCapped) {
    ProgressThread ticker("s");
    const auto seen = runTicker(
        ticker, [&](int) { ticker.stop(); }, 360000.25);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[3], T("100:00:00 s   "));
}

TEST(ProgressThread, HintShowsFromTheNextTickOn) {
    ProgressThread ticker("sec");
    const auto seen = runTicker(ticker, [&](int ticks) {
        if (ticks == 2) ticker.setHint("a.b.png");
        if (ticks == 3) ticker.setHint("");
        if (ticks == 4) ticker.stop();
    });
    std::vector<QString> texts;
    for (const auto& e : seen)
        if (!e.isValue) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<QString>{"00:00:00 sec   ", "00:00:00 sec   ", "00:00:01 sec   a.b.png",
                                           "00:00:01 sec   ", "00:00:02 sec   "}));
    EXPECT_EQ(ticker.hint(), "");
}

#include "TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs in a child process of its own: the handlers stay installed for the rest of the process.
void firstSignalIsDeliveredOnTheEventLoopThenASecondKills(int signalNumber) {
    if (!TerminationSignals::install())
        std::_Exit(3);
    QSignalSpy received(TerminationSignals::instance(), &TerminationSignals::received);
    std::raise(signalNumber); // the process goes on
    if (!QTest::qWaitFor([&] { return received.size() == 1; }, 5000))
        std::_Exit(4);
    if (received.first().first().toInt() != signalNumber)
        std::_Exit(5);
    std::raise(signalNumber);
    QTest::qWait(2000);
    std::_Exit(0); // not reached when the second signal kills
}

class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalsTest, FirstQuitsThroughTheEventLoopSecondEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstSignalIsDeliveredOnTheEventLoopThenASecondKills(GetParam()), ::testing::KilledBySignal(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "term" : info.param == SIGINT ? "int" : "hup");
                         });

} // namespace

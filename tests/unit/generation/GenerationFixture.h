/*
 * Gives generation tests a chat provider whose routes all lead to a loopback server, a sandboxed
 * settings file, and the console lines printed while each test runs. SetUp points the route
 * environment at the server and clears stored keys before it captures the console, and TearDown
 * undoes each step. The members are built in declaration order, so the sandbox exists before the
 * server and provider and outlives them. generate blocks until the provider's coroutine finishes,
 * so tests can check the console and bubble right after it.
 */
#pragma once

#include "ChatProvider.h"
#include "ClientKit.h"
#include "Console.h"
#include "LoopbackProviderServer.h"
#include "QtPrinters.h"
#include "RouteConfiguration.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QCoroTask>
#include <QStringList>
#include <gtest/gtest.h>

// A provider, a loopback server that every route points at, a private settings file and the console
// lines printed meanwhile.
class GenerationTest : public ::testing::Test {
protected:
    using Server = LoopbackProviderServer;

    void SetUp() override {
        server.exportRouteEnvironment();
        RouteConfiguration::shared().clearStoredKeys();
        // The previous sink is kept so that TearDown can put it back; until then every console
        // line lands in the console list.
        m_previousSink = Console::setSink([this](const QString& line) { console.append(line); });
    }

    void TearDown() override {
        Console::setSink(std::move(m_previousSink));
        Server::clearRouteEnvironment();
        // Keys are cleared again so that a key stored by one test cannot configure a route in the
        // next.
        RouteConfiguration::shared().clearStoredKeys();
    }

    void generate(const QString& prompt, ModelType type, ChatBubblePtr bubble = nullptr, bool search = false) {
        // QCoro::waitFor runs an event loop until the generate coroutine completes, which turns
        // the asynchronous call into a blocking step for the test.
        QCoro::waitFor(provider.generate(prompt, type, std::move(bubble), search));
    }

    static ChatBubblePtr answerBubble() {
        // Each call makes a fresh bubble with a new id and empty text.
        return std::make_shared<ChatBubble>(QUuid::createUuid(), QString(), true);
    }

    TestSandbox sandbox;
    Server server;
    ChatProvider provider;
    QStringList console;

private:
    Console::Sink m_previousSink;
};

#pragma once

#include <functional>

class QQmlApplicationEngine;

// The whole run of the application: start-up, the window, the event loop and an orderly end on
// the window's close or a termination signal. `loaded` runs once the window exists (tools that
// drive the real application use it).
int runApplication(int argc, char* argv[], const std::function<void(QQmlApplicationEngine&)>& loaded = {});

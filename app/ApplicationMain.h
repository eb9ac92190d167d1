#pragma once

#include <functional>

class QQuickWindow;

// The steps of a start, in order, for tools that time them.
enum class StartPhase { Application, Engine, StartUp, Loaded };

// The whole run of the application: start-up, the window, the event loop and an orderly end on
// the window's close or a termination signal (1 at once when the window cannot be made). `loaded`
// runs once the window exists (tools that drive the real application use it); `reached` after each
// step of the start.
int runApplication(int argc, char* argv[], const std::function<void(QQuickWindow&)>& loaded = {},
                   const std::function<void(StartPhase)>& reached = {});

#pragma once

#include <QString>
#include <functional>

// The product's console output: plain lines on stdout, one per event. Every line passes through
// Secrets::scrub so that no configured key can reach the terminal. Tests swap the sink to read lines.
namespace Console {

using Sink = std::function<void(const QString& line)>;

void print(const QString& line);

// Replaces the sink; returns the previous one. An empty sink restores stdout.
Sink setSink(Sink sink);

} // namespace Console

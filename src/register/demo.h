#pragma once
// A realistic firm for trying the program and for measuring it: settings, customers, products and
// documents over five years, saved and paid through the same logic the windows use.

#include <QString>

#include <cstdint>
#include <functional>

class AppContext;

struct DemoOptions {
    int documents = 1000;
    std::uint32_t seed = 1;
    int customers = 300;
    int products = 2000;
    // Called every few hundred documents with the number saved so far.
    std::function<void(int saved)> progress;
};

// Fills the open, empty tables of `app`. Returns an empty text, or why it stopped (a save that failed
// says so through the application's prompt as well).
QString fillDemoFirm(AppContext &app, const DemoOptions &options);

#pragma once
// The about box ("Info") and the maker's home page.

class QWidget;

inline constexpr const char *kHomePage = "https://www.norvata.pl/";

void showAbout(QWidget *parent);

#pragma once
// The about box ("Info"): the program, its version, the freeware notice and the links to its maker.

class QUrl;
class QWidget;

inline constexpr const char *kContactMail = "kontakt@norvata.pl";

void showAbout(const QUrl &homePage, QWidget *parent);

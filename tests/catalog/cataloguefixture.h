#pragma once
// A fresh data directory for the catalogue's tests: every table open as the main window opens them,
// TOWARY in its NAZWA order, and a few helpers to fill it.

#include "app/appcontext.h"
#include "app/document.h"
#include "catalog/productrules.h"
#include "data/datamodule.h"
#include "data/table.h"
#include "support/appfixture.h"

class CatalogueFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_EQ(towary().tagName(towary().order()), u"NAZWA"_qs);
        attachProductHandlers(towary(), ctx->document(), ctx->settings());
    }
    data::Table &towary() { return ctx->dm().tbTowary; }
    Document &doc() { return ctx->document(); }

    void addProduct(const QString &nazwa, const QString &stawka, const QString &cenabr, const QString &jm = {})
    {
        data::Table &t = towary();
        t.append();
        t.field(u"NAZWA"_qs).setString(nazwa);
        t.field(u"STAWKA"_qs).setString(stawka);
        t.field(u"JM"_qs).setString(jm);
        t.field(u"CENABR"_qs).setString(cenabr);
        t.post();
    }
    // The current product's name, empty past the end.
    QString current() { return towary().eof() ? QString() : towary().field(u"NAZWA"_qs).asString(); }
};

// A save stopped by an engine failure at any write leaves the register as it was before; one that gets
// through leaves it as a clean save does.
#include "app/appcontext.h"
#include "app/document.h"
#include "app/header.h"
#include "app/registerstore.h"
#include "data/datamodule.h"
#include "data/engine.h"
#include "data/engineerror.h"
#include "data/fileio.h"
#include "data/memtable.h"
#include "data/table.h"
#include "support/datadir.h"
#include "support/registerstate.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Fails once, at the n-th write to a table or index file once armed; every other call goes to the file.
struct FaultPlan {
    bool armed = false;
    int failAt = 0;
    int writes = 0;
    bool hit = false;
};

class FailingFile : public data::FileIO {
public:
    FailingFile(std::unique_ptr<data::FileIO> file, FaultPlan &plan)
        : FileIO(file->path()), m_file(std::move(file)), m_plan(plan)
    {
    }
    std::int64_t readAt(std::int64_t offset, void *buffer, std::int64_t length) override
    {
        return m_file->readAt(offset, buffer, length);
    }
    void writeAt(std::int64_t offset, const void *buffer, std::int64_t length) override
    {
        if (m_plan.armed && ++m_plan.writes == m_plan.failAt) {
            m_plan.hit = true;
            throw data::EngineError(path(), u"błąd zapisu: brak miejsca na dysku"_qs);
        }
        m_file->writeAt(offset, buffer, length);
    }
    std::int64_t size() override { return m_file->size(); }
    void flush() override { m_file->flush(); }
    void truncate(std::int64_t size) override { m_file->truncate(size); }
    bool tryLock(std::int64_t offset, std::int64_t length, Lock kind) override
    {
        return m_file->tryLock(offset, length, kind);
    }
    void unlock(std::int64_t offset, std::int64_t length) override { m_file->unlock(offset, length); }

private:
    std::unique_ptr<data::FileIO> m_file;
    FaultPlan &m_plan;
};

class SaveFaultTest : public ::testing::Test {
protected:
    QTemporaryDir base; // two saved documents
    ScriptedPrompt prompt;

    void SetUp() override
    {
        ASSERT_TRUE(installDictionary(base.path()));
        AppContext ctx(base.path(), prompt);
        ASSERT_TRUE(ctx.dm().openTables());
        ctx.dm().SprawdzIndeksy();
        data::Table &k = ctx.dm().tbKontrah;
        k.append();
        k.field(u"SKROT"_qs).setString(u"ABC"_qs);
        k.field(u"NAZWA"_qs).setString(u"ABC Sp. z o.o."_qs);
        k.post();
        ASSERT_TRUE(save(ctx, u"0001/2018"_qs, 2));
        ASSERT_TRUE(save(ctx, u"0002/2018"_qs, 1));
    }
    // A document of `lines` lines for ABC, saved; an existing number is replaced.
    bool save(AppContext &ctx, const QString &numer, int lines)
    {
        Document &doc = ctx.document();
        DocumentHeader &header = ctx.header();
        doc.setZapisany(true);
        doc.clearLines();
        data::Table &k = ctx.dm().tbKontrah;
        k.setOrder(1);
        k.first();
        header.customerPicked(u"ABC"_qs);
        header.setNumer(numer);
        header.setDataFaktury(QDate(2018, 2, 13));
        header.setDataSprzedazy(QDate(2018, 2, 13));
        for (int i = 0; i < lines; ++i) {
            doc.addLine();
            doc.tbPozycje().setText(LineField::NAZWA, QStringLiteral("%1 pozycja %2").arg(numer).arg(i + 1));
            doc.tbPozycje().setNumber(LineField::ILOSC, i + 1);
            doc.enterPrice(doc.ObliczeniaBrutto() ? LineField::CENABR : LineField::CENAN, u"12,30"_qs, QLocale());
            doc.tbPozycje().post();
        }
        prompt.answers = {Prompt::Button::Ok};
        return RegisterStore(ctx).ZapiszRejestr();
    }
};

TEST_F(SaveFaultTest, AFailureAtAnyWriteLeavesTheRegisterAsItWas)
{
    const QStringList before = registerState(base.path());
    const struct {
        const char *name;
        const char16_t *numer;
        int lines;
    } scenarios[] = {{"a new document", u"0003/2018", 3}, {"a replace", u"0001/2018", 3}};
    for (const auto &s : scenarios) {
        QStringList after;
        {
            QTemporaryDir clean;
            copyDirectory(base.path(), clean.path());
            AppContext ctx(clean.path(), prompt);
            ASSERT_TRUE(ctx.dm().openTables());
            ASSERT_TRUE(save(ctx, QString::fromUtf16(s.numer), s.lines));
            ctx.dm().ApolloDB1.closeAll();
            after = registerState(clean.path());
        }
        ASSERT_NE(after, before);
        for (int failAt = 1;; ++failAt) {
            QTemporaryDir dir;
            copyDirectory(base.path(), dir.path());
            FaultPlan plan;
            plan.failAt = failAt;
            data::setFileFactory([&plan](const QString &path, data::OpenMode mode) {
                return std::make_unique<FailingFile>(data::openPosixFile(path, mode), plan);
            });
            bool saved = false;
            {
                AppContext ctx(dir.path(), prompt);
                EXPECT_TRUE(ctx.dm().openTables());
                prompt.shown.clear();
                plan.armed = true;
                saved = save(ctx, QString::fromUtf16(s.numer), s.lines);
                plan.armed = false;
                EXPECT_EQ(ctx.document().Zapisany(), saved);
                ctx.dm().ApolloDB1.closeAll();
            }
            data::setFileFactory({});
            const QStringList state = registerState(dir.path());
            if (plan.hit) {
                EXPECT_FALSE(saved) << s.name << ", write " << failAt;
                EXPECT_EQ(state, before) << s.name << ", write " << failAt;
                EXPECT_TRUE(prompt.texts().join(u' ').contains(u"brak miejsca na dysku"_qs)) << failAt;
            } else {
                EXPECT_TRUE(saved) << s.name;
                EXPECT_EQ(state, after) << s.name;
                EXPECT_GT(failAt, 3) << s.name; // the sweep met some writes before it got through
                break;
            }
        }
    }
}

} // namespace

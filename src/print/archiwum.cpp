/*
 * A dialog that lists the PrintArchive's entries in a two-column tree, with the name and the save
 * time. refresh rebuilds the list and keeps the selection on the same name. Showing an entry calls
 * m_archive.open and then previews the report engine's prepared report, so open must run before
 * the preview. Deleting goes through the tree's own action, used from its context menu or the
 * Delete key, and then reselects a neighbouring row.
 */
#include "print/archiwum.h"

#include "app/appcontext.h"
#include "core/prompt.h"
#include "print/preview.h"
#include "report/engine.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmArchiwum::TfrmArchiwum(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_archive(ctx)
{
    setObjectName(QStringLiteral("frmArchiwum"));
    setWindowTitle(QStringLiteral("Archiwum"));
    resize(460, 360);

    FileTree = new QTreeWidget(this);
    FileTree->setObjectName(QStringLiteral("FileTree"));
    FileTree->setHeaderLabels({QStringLiteral("Wydruk"), QStringLiteral("Zapisano")});
    FileTree->setRootIsDecorated(false);
    FileTree->setAllColumnsShowFocus(true);
    FileTree->header()->setStretchLastSection(false);
    FileTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FileTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // With ActionsContextMenu, the actions added to the tree form its context menu. WidgetShortcut
    // makes Delete act only while the tree has focus.
    FileTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *usun = new QAction(QStringLiteral("Usuń"), FileTree);
    usun->setObjectName(QStringLiteral("Usun"));
    usun->setShortcut(QKeySequence::Delete);
    usun->setShortcutContext(Qt::WidgetShortcut);
    FileTree->addAction(usun);
    connect(usun, &QAction::triggered, this, &TfrmArchiwum::UsunClick);
    // Double-click or Enter on an item does the same as Pokaż.
    connect(FileTree, &QTreeWidget::itemActivated, this, &TfrmArchiwum::btnPokazClick);

    btnPokaz = new QPushButton(QStringLiteral("&Pokaż"), this);
    btnPokaz->setObjectName(QStringLiteral("btnPokaz"));
    // Neither button becomes the dialog's default, so Enter is not taken by a button.
    btnPokaz->setAutoDefault(false);
    connect(btnPokaz, &QPushButton::clicked, this, &TfrmArchiwum::btnPokazClick);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    btnZamknij->setAutoDefault(false);
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnPokaz);
    bar->addStretch(1);
    bar->addWidget(btnZamknij);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FileTree, 1);
    layout->addLayout(bar);

    refresh();
}

void TfrmArchiwum::refresh()
{
    // The name is read before clear, because clearing deletes the items.
    const QString keep = selected();
    FileTree->clear();
    const QLocale pl(QLocale::Polish);
    for (const PrintArchive::Entry &e : m_archive.entries()) {
        auto *item = new QTreeWidgetItem(FileTree, {e.name, pl.toString(e.saved, QStringLiteral("yyyy-MM-dd HH:mm"))});
        if (e.name == keep)
            FileTree->setCurrentItem(item);
    }
    // When the kept name is gone, or nothing was selected, the first row is made current.
    if (!FileTree->currentItem() && FileTree->topLevelItemCount() > 0)
        FileTree->setCurrentItem(FileTree->topLevelItem(0));
}

QString TfrmArchiwum::selected() const
{
    const QTreeWidgetItem *item = FileTree->currentItem();
    // A current item that is not selected counts as no selection, so Pokaż and Usuń then do
    // nothing.
    return item && item->isSelected() ? item->text(0) : QString();
}

void TfrmArchiwum::btnPokazClick()
{
    if (!m_archive.open(selected()))
        return;
    PreviewWindow preview(m_ctx.report().prepared(), m_ctx.prompt(), this);
    preview.exec();
}

void TfrmArchiwum::UsunClick()
{
    const QString name = selected();
    if (name.isEmpty())
        return;
    // The row is taken before remove and refresh, because refresh replaces every item.
    const int row = FileTree->indexOfTopLevelItem(FileTree->currentItem());
    if (!m_archive.remove(name))
        return;
    refresh();
    // The next file down takes the deleted one's place.
    if (QTreeWidgetItem *next = FileTree->topLevelItem(std::min(row, FileTree->topLevelItemCount() - 1)))
        FileTree->setCurrentItem(next);
}

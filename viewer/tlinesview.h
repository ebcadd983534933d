#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

// Read-only lines of text that draws only the lines on screen, so that
// showing a megabyte of text or a long hex dump costs the window nothing
// (a text editor would lay all of it out first).
class TLinesView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TLinesView(QWidget *Parent = nullptr);

    // Text holds the lines; each starts at one of Starts and ends before the
    // next one (a final line break is not drawn). Longest is in characters.
    void SetLines(const QString &Text, const QList<qsizetype> &Starts, int Longest);
    void Clear() { SetLines(QString(), {}, 0); }

    qsizetype LineCount() const { return FStarts.size(); }
    QString Line(qsizetype Index) const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void UpdateScrollBars();

    QString FText;
    QList<qsizetype> FStarts;
    int FLongest = 0;
    // The widest line drawn so far, in pixels: the scroll range grows to it.
    int FWidest = 0;
};

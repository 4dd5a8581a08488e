#pragma once
// The tool windows' side of the main view: the "Batch Process..." and "Test GPU" commands, the GPU test
// that opens by itself one second after the program's first start, and the Content Reframe tool over the
// view with what "Apply" does. The program creates one beside its view; it lives as the view's child.
#include "app/tools/batch/BatchCommand.h"

#include <QObject>
#include <QTimer>

class CAmpliorView;

class CToolCommands : public QObject {
    Q_OBJECT
public:
    // Installs the reframe tool's factory and Apply in the view; starts the first-run timer when the GPU
    // test has never been offered.
    explicit CToolCommands(CAmpliorView& view);

    // The first-run timer's delay.
    static constexpr int kFirstRunDelayMs = 1000;
    bool FirstRunPending() const { return m_firstRun.isActive(); }
    CBatchCommand& Batch() { return m_batch; }

public slots:
    // "Batch Process..." (32934): the Batch dialog over the view's batch list, then the batch.
    void OnBatchProcess();
    // "Test GPU" (32931): the dialog with the view's device settings; the CPU-only flag comes back.
    void OnTestGpu();

private:
    void FirstRun();

    CAmpliorView& m_view;
    CBatchCommand m_batch;
    QTimer m_firstRun;
};

#pragma once
// The batch item steps over the engine's own parts: the document's batch load, the preview's size and
// region refresh, the full-image pipeline and the closing preview. The main view and the command-line
// front end hand this to CBatchRunner.
#include "engine/batch/BatchRunner.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/preview/PreviewPipeline.h"

class CDocumentBatchSteps : public CBatchSteps {
public:
    CDocumentBatchSteps(CJobState& state, CEngineHost& host, CAmpliorDoc& doc, CPreviewPipeline& preview)
        : m_state(state), m_host(host), m_doc(doc), m_preview(preview)
    {
    }
    CStatus LoadItem(const QString& path) override;
    void PrepareItem() override;
    bool RunFull() override;
    void RunPreview() override;

private:
    CJobState& m_state;
    CEngineHost& m_host;
    CAmpliorDoc& m_doc;
    CPreviewPipeline& m_preview;
};

/*
 * Counts review requests on one shared instance and signals each.
 */
#include "ReviewRequest.h"

ReviewRequest& ReviewRequest::shared() {
    static ReviewRequest instance;
    return instance;
}

void ReviewRequest::request() {
    ++m_count;
    Q_EMIT requested();
}

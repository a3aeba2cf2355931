/*
 * Keeps every box shown and each document opened, in order, for the test to inspect, and answers
 * boxes from a queue the test fills. A box with no queued answer fails the test yet still gets an
 * answer. Ending the process first runs the test's onEnd hook, then ends the child with the same
 * status.
 */
#include "RecordingServices.h"

#include "Child.h"
#include "Cp1251.h"

#include <gtest/gtest.h>

namespace ui {

int RecordingServices::nextAnswer(const Box& box) {
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    ADD_FAILURE() << "a box the test did not expect: \"" << text::toUtf8(box.text) << "\"";
    // The fallback lets the code under test go on after the failure is recorded: a driving
    // question gets No, any other box Ok.
    return box.type == kBoxDrivingQuestion ? kAnswerNo : kAnswerOk;
}

int RecordingServices::messageBox(QWidget* owner, const std::string& text, const std::string& title,
                                  BoxType type) {
    boxes.push_back({owner, title, text, type, false});
    if (onBox) onBox(boxes.back());
    return nextAnswer(boxes.back());
}

void RecordingServices::engineErrorBox(const std::string& text) {
    boxes.push_back({nullptr, {}, text, {}, true});
    if (onBox) onBox(boxes.back());
    nextAnswer(boxes.back());
}

void RecordingServices::openDocument(const std::string& fileName) {
    documents.push_back(fileName);
}

void RecordingServices::endProcess(int status) {
    if (onEnd) onEnd(status);
    endChild(status);
}

}  // namespace ui

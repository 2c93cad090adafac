// A sink placed in front of another: it hands everything on unless a
// subclass decides otherwise.
#pragma once

#include <memory>

#include "engine/rewrite_sink.h"

class ForwardingSink : public RewriteSink {
 public:
  explicit ForwardingSink(std::unique_ptr<RewriteSink> inner) : inner_(std::move(inner)) {}
  void Begin(const RewriteTarget& target) override { inner_->Begin(target); }
  void Edit(const FileEdit& edit) override { inner_->Edit(edit); }
  RewriteResult Finish() override { return inner_->Finish(); }
  void Abandon(SystemError error) override { inner_->Abandon(error); }

 private:
  std::unique_ptr<RewriteSink> inner_;
};

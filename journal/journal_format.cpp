/*
 * Encodes and decodes the journal's record payloads as little-endian fixed-width numbers and
 * length-prefixed text. Each record is framed by a head (magic, kind, three zero bytes, payload
 * size) and a tail (the size again and a hash). FieldWriter appends to a caller's string.
 * FieldReader walks a span; after any read runs short, every later read gives zero or empty and Ok
 * stays false, so decoders read all fields and check once. Each Decode must read fields in the
 * exact order its Encode wrote them.
 */
#include "journal/journal_format.h"

void FieldWriter::Number(uint64_t value, size_t bytes) {
  // Low byte first: Number(0x0102, 2) appends 0x02 then 0x01.
  for (size_t i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void FieldWriter::Text(std::string_view text) {
  // The byte count as U32, then the bytes with no terminator: "ab" becomes 02 00 00 00 'a' 'b'.
  U32(static_cast<uint32_t>(text.size()));
  out_.append(text);
}

void FieldWriter::Stamp(const FileStamp& stamp) {
  U64(stamp.identity.device);
  U64(stamp.identity.index);
  U64(stamp.size);
  // The signed time is stored as its bit pattern and cast back on reading.
  U64(static_cast<uint64_t>(stamp.modified));
}

uint64_t FieldReader::Number(size_t bytes) {
  // Compared as remaining against needed, which cannot wrap, since at_ only moves after a
  // successful check.
  if (!ok_ || in_.size() - at_ < bytes) {
    ok_ = false;
    return 0;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // Going through unsigned char keeps bytes of 0x80 and up from sign-extending.
    value |= uint64_t{static_cast<unsigned char>(in_[at_ + i])} << (8 * i);
  }
  at_ += bytes;
  return value;
}

std::string FieldReader::Text() {
  const uint32_t size = U32();
  // The length is checked against what remains, so a corrupt length fails instead of reading past
  // the span.
  if (!ok_ || in_.size() - at_ < size) {
    ok_ = false;
    return {};
  }
  std::string text(in_.data() + at_, size);
  at_ += size;
  return text;
}

FileStamp FieldReader::Stamp() {
  FileStamp stamp;
  stamp.identity.device = U64();
  stamp.identity.index = U64();
  stamp.size = U64();
  stamp.modified = static_cast<int64_t>(U64());
  return stamp;
}

std::string EncodeBegin(const JournalBegin& begin) {
  std::string out;
  FieldWriter fields(out);
  fields.U8(static_cast<uint8_t>(begin.kind));
  fields.U64(begin.number);
  fields.U64(static_cast<uint64_t>(begin.startedAt));
  fields.Text(begin.root);
  fields.Text(begin.find);
  fields.Text(begin.replace);
  fields.Text(begin.mask);
  fields.U8(begin.flags);
  return out;
}

std::string EncodeIntentFields(const JournalIntent& intent) {
  std::string out;
  FieldWriter fields(out);
  fields.U32(intent.sequence);
  fields.Text(intent.path);
  fields.Stamp(intent.before);
  fields.U8(intent.kept ? 1 : 0);
  return out;
}

std::string EncodeCommit(const JournalCommit& commit) {
  std::string out;
  FieldWriter fields(out);
  fields.U32(commit.sequence);
  fields.Stamp(commit.after);
  fields.U64(commit.contentHash);
  return out;
}

std::string EncodeUntouched(uint32_t sequence) {
  std::string out;
  FieldWriter(out).U32(sequence);
  return out;
}

std::string EncodeEnd(const JournalEnd& end) {
  std::string out;
  FieldWriter fields(out);
  fields.U8(end.stopped ? 1 : 0);
  fields.U32(end.filesFound);
  fields.U32(end.filesChanged);
  fields.U32(end.replacements);
  return out;
}

bool DecodeBegin(std::span<const char> payload, JournalBegin& begin) {
  FieldReader fields(payload);
  const uint8_t kind = fields.U8();
  // Any kind byte other than 1 reads as Job here, but the return is false unless the byte is 0 or
  // 1.
  begin.kind = kind == 1 ? JournalKind::Undo : JournalKind::Job;
  begin.number = fields.U64();
  begin.startedAt = static_cast<int64_t>(fields.U64());
  begin.root = fields.Text();
  begin.find = fields.Text();
  begin.replace = fields.Text();
  begin.mask = fields.Text();
  begin.flags = fields.U8();
  return fields.Ok() && kind <= 1;
}

bool DecodeIntentFields(std::span<const char> payload, JournalIntent& intent, size_t& fieldsSize) {
  FieldReader fields(payload);
  intent.sequence = fields.U32();
  intent.path = fields.Text();
  intent.before = fields.Stamp();
  intent.kept = fields.U8() != 0;
  // Set even when decoding failed, so a caller must check the result before using it.
  fieldsSize = fields.Consumed();
  return fields.Ok();
}

bool DecodeCommit(std::span<const char> payload, JournalCommit& commit) {
  FieldReader fields(payload);
  commit.sequence = fields.U32();
  commit.after = fields.Stamp();
  commit.contentHash = fields.U64();
  return fields.Ok();
}

bool DecodeUntouched(std::span<const char> payload, uint32_t& sequence) {
  FieldReader fields(payload);
  sequence = fields.U32();
  return fields.Ok();
}

bool DecodeEnd(std::span<const char> payload, JournalEnd& end) {
  FieldReader fields(payload);
  end.stopped = fields.U8() != 0;
  end.filesFound = fields.U32();
  end.filesChanged = fields.U32();
  end.replacements = fields.U32();
  return fields.Ok();
}

std::string RecordHead(RecordKind kind, uint64_t payloadSize) {
  std::string out;
  FieldWriter fields(out);
  fields.U32(kRecordMagic);
  fields.U8(static_cast<uint8_t>(kind));
  // The padding makes the head 16 bytes: 4 for the magic, 1 for the kind, 3 zero, 8 for the size.
  fields.U8(0);
  fields.U8(0);
  fields.U8(0);
  fields.U64(payloadSize);
  return out;
}

std::string RecordTail(uint64_t payloadSize, uint64_t hash) {
  std::string out;
  FieldWriter fields(out);
  // The payload size is repeated in the tail.
  fields.U64(payloadSize);
  fields.U64(hash);
  return out;
}

bool ReadRecordHead(std::span<const char> head, RecordKind& kind, uint64_t& payloadSize) {
  FieldReader fields(head);
  const uint32_t magic = fields.U32();
  const uint8_t value = fields.U8();
  // The OR is zero only when all three padding bytes are zero, whatever order they are read in.
  const uint32_t zero = uint32_t{fields.U8()} | fields.U8() | fields.U8();
  payloadSize = fields.U64();
  kind = static_cast<RecordKind>(value);
  // kind and payloadSize are set even when false is returned. Only kinds 1 to 5 pass.
  return fields.Ok() && magic == kRecordMagic && zero == 0 && value >= 1 && value <= 5;
}

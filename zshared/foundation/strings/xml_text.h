// XML escaping of text ranges, its reverse, and the test for code units that
// XML 1.0 forbids.
#pragma once

namespace tqr {

class String;

// Appends [first, last) to out with ", &, < and > as entities and control
// characters (0-31 and 127-159; in 8-bit text 0-31 and 127-255) as "&#xHH;".
// The apostrophe stays as it is.
void AddXmlEncoding_(const char16_t* first, const char16_t* last, String& out);
void AddXmlEncoding_(const char* first, const char* last, String& out);

// Appends [first, last) to out with "&#xHH;", "&amp;", "&lt;", "&gt;" and
// "&quot;" turned back into their characters; anything else, a lone "&"
// included, is copied. The 8-bit form widens each byte to one code unit.
void RemoveXmlEncoding_(const char16_t* first, const char16_t* last, String& out);
void RemoveXmlEncoding_(const char* first, const char* last, String& out);

// True when a code unit lies outside the XML 1.0 character set (controls
// other than tab, LF and CR; surrogates, so any character above U+FFFF;
// U+FFFE and U+FFFF).
bool ContainInvalidXMLChar(String& text);

}  // namespace tqr

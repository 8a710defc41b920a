#include "tabulix/patient_args.h"

#include "platform/c4/code_page.h"
#include "platform/code_page.h"
#include "tabulix/ansi_text.h"

namespace {

std::string FitToWidth(const std::string& text, size_t width) {
  const int code_page = static_cast<int>(platform::AnsiCodePage());
  return text.substr(0, c4::FitToWidth(text.data(), text.size(), width, code_page));
}

}  // namespace

PatientArgs::PatientArgs(const std::vector<std::string>& values)
    : values_(values.begin(), values.begin() + kCount) {}

void PatientArgs::CopyTo(CPatient* patient) const {
  patient->nom = FitToWidth(values_[0], 40);
  patient->prenom = FitToWidth(values_[1], 30);
  patient->nomkanji = values_[2];
  patient->prenomkanji = values_[3];
  patient->date = tabulix::IsBlank(values_[4]) ? std::string() : values_[4];
  patient->secu = values_[5];
  patient->rue = values_[6];
  patient->cp = values_[7];
  patient->ville = values_[8];
  patient->tel1 = values_[9];
  patient->tel2 = values_[10];
  patient->infos = values_[11];
  patient->photo = values_[12];
  patient->extNum = FitToWidth(values_[13], 16);
}

std::string PatientArgs::Describe() const {
  static const char* const kLabels[] = {
      "First name : ", "Last name : ", "First name Kanji: ", "Last name Kanji: ",
      "Birth Date: ", "Social Security number: ", "Road: ", "Postal code: ", "Town: ",
      "Phone1: ", "Phone2: ", "Comments: ", "Photo: ", "RIVO Patient ID: "};
  // The description names the first name before the last name, in each pair.
  static const size_t kOrder[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::string text = "CPatient\n";
  for (size_t i = 0; i < kCount; ++i) text += kLabels[i] + values_[kOrder[i]] + "\n";
  return text;
}

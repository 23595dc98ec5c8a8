#!/bin/sh
# The same job in Miller, as close to AudiencePrep's rules as Miller goes:
# split both lists at "," or ";", one record per phone and address, phones
# normalised to 11 digits starting with 7, addresses trimmed and lower-cased,
# invalid values emptied, rows with neither dropped. Reads INPUT, writes stdout.
exec mlr --icsv --ifs tab --lazy-quotes --ocsv --quote-all \
  put '$phone = gsub(strip($phone), ";", ","); $email = gsub(strip($email), ";", ",")' \
  then nest --explode --values --across-records -f phone --nested-fs , \
  then nest --explode --values --across-records -f email --nested-fs , \
  then put '
    d = gsub($phone, "[^0-9]", "");
    if (strlen(d) == 10) {
      $phone = "7" . d
    } elif (strlen(d) == 11 && (substr(d, 0, 0) == "7" || substr(d, 0, 0) == "8")) {
      $phone = "7" . substr(d, 1, 10)
    } else {
      $phone = ""
    }
    $email = strip(tolower($email));
    if (!($email =~ "@")) { $email = "" }
  ' \
  then filter '$phone != "" || $email != ""' \
  "$1"

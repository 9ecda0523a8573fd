select 'a+b', "x+y" -- c + 'd'; e
 from t /* ; */